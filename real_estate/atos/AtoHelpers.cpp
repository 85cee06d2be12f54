/*
 * Translates book and type codes to their words and back, and answers number questions with
 * one-value queries through firstInt. The next numbers are only proposals: nothing is reserved or
 * locked, so a save must check them again, as AtosProtocolo::Salvar does.
 */
#include "real_estate/atos/AtoHelpers.h"

#include "core/db/sist_KernelDB_Unit.h"

namespace {
DbConnection& conn(DbConnection* db) { return db ? *db : DefaultConnection(); }

// No row and a NULL both give 0. max() over no rows returns one NULL row, which is how an empty
// book leads to next number 1.
int firstInt(DbConnection& db, const QString& sql, const QHash<QString, QVariant>& params) {
  TQryCONSULTA q(&db);
  q.setSQL(sql);
  for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
  q.open();
  return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}
}  // namespace

QString AtoTipoToStr(TAtoTipo tipo) {
  switch (tipo) {
    case atRegistro: return QStringLiteral("REGISTRO");
    case atAverbacao: return QStringLiteral("AVERBAÇÃO");
    default: return QStringLiteral("ABERTURA");
  }
}

// Case is ignored but blanks are not trimmed, so "REGISTRO " with a trailing space counts as the
// opening.
TAtoTipo StrToAtoTipo(const QString& text) {
  const QString t = text.toUpper();
  if (t == QStringLiteral("REGISTRO")) return atRegistro;
  if (t == QStringLiteral("AVERBAÇÃO")) return atAverbacao;
  return atAbertura;
}

QString LivroTipoToStr(TLivroTipo livro) {
  return livro == ltAuxiliar ? QStringLiteral("AUXILIAR") : QStringLiteral("MATRÍCULA");
}

TLivroTipo StrToLivroTipo(const QString& text) {
  return text.toUpper() == QStringLiteral("AUXILIAR") ? ltAuxiliar : ltMatricula;
}

int GetAtoID(const TAtoRef& ref, DbConnection* db) {
  return firstInt(conn(db),
                  QStringLiteral("select id from db_ri_01_protocolo_atos where livro = :livro and numero = :numero "
                                 "and ato = :ato limit 1"),
                  {{QStringLiteral("livro"), int(ref.livro)},
                   {QStringLiteral("numero"), ref.numero},
                   {QStringLiteral("ato"), ref.ato}});
}

// Only ref.livro is used. A highest number of 120 gives 121.
int GetProximoNumero(const TAtoRef& ref, DbConnection* db) {
  return firstInt(conn(db), QStringLiteral("select max(numero) from db_ri_01_protocolo_atos where livro = :livro"),
                  {{QStringLiteral("livro"), int(ref.livro)}}) +
         1;
}

// An opening holds act 0, so a number with nothing but its opening gives 1, the same as a number
// with no acts.
int GetProximoAto(const TAtoRef& ref, DbConnection* db) {
  return firstInt(conn(db),
                  QStringLiteral("select max(ato) from db_ri_01_protocolo_atos where livro = :livro and numero = :numero"),
                  {{QStringLiteral("livro"), int(ref.livro)}, {QStringLiteral("numero"), ref.numero}}) +
         1;
}
