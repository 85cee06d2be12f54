/*
 * Holds the rules for correcting a protest title by hand and writes the SQL that stores the
 * correction. A state's name is also the name of its panel, and that links the functions: from the
 * state they find the panel to show, the panels to empty and the state an undo returns to.
 * salvarSql walks the fixed column list once and builds the update and its audit text side by
 * side. It only returns the statements; running them is left to the caller.
 */
#include "protest/admin/AdministrativoRegras.h"

#include <QDate>

#include "protest/record/Auditoria.h"
#include "protest/record/ProtestoColunas.h"

namespace Administrativo {
namespace {
// Built on the first call and shared afterwards. The keys must match paineis(), and each column
// must also stand in colunas(), or salvarSql would not store it.
const QHash<QString, QStringList>& porPainel() {
  static const QHash<QString, QStringList> m = {
      {QStringLiteral("APONTADO"), {QStringLiteral("ap_notforma"), QStringLiteral("ap_notdata")}},
      {QStringLiteral("PAGO"), {QStringLiteral("pg_data"), QStringLiteral("pg_repasse_numero"), QStringLiteral("pg_repasse_data")}},
      {QStringLiteral("DEVOLVIDO"), {QStringLiteral("dv_data"), QStringLiteral("dv_processo"), QStringLiteral("dv_selo")}},
      {QStringLiteral("SUSTADO"), {QStringLiteral("st_data"), QStringLiteral("st_processo"), QStringLiteral("st_selo")}},
      {QStringLiteral("PROTESTADO"),
       {QStringLiteral("pt_livro"), QStringLiteral("pt_folha"), QStringLiteral("pt_flado"), QStringLiteral("pt_data"),
        QStringLiteral("pt_alegou"), QStringLiteral("pt_selo"), QStringLiteral("pt_selo_digitalizacao"),
        QStringLiteral("pt_seloaux")}},
      {QStringLiteral("CANCELADO"),
       {QStringLiteral("ca_data"), QStringLiteral("ca_processo"), QStringLiteral("ca_selo"), QStringLiteral("ca_seloaux")}},
      {QStringLiteral("IRREGULAR"), {QStringLiteral("ir_irregularidade")}},
  };
  return m;
}

// A column without a label goes by its own name, so the audit text still says what changed.
QString rotulo(const QString& c) {
  const QString r = ProtestoColunas::rotulo(c);
  return r.isEmpty() ? c : r;
}

// Empty text becomes NULL whatever the type, and so does a date or number that cannot be read. As
// an integer, "007" gives 7. Dates and numbers are rebuilt from the parsed value, so only plain
// text goes through quote.
QString literal(const std::function<QString(const QString&)>& quote, const Coluna& c, const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return QStringLiteral("NULL");
  if (c.tipo == Tipo::Data) {
    // The day must exist in the calendar: "05/03/2024" gives '2024-03-05', while "31/02/2024"
    // gives NULL.
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + u'\'' : QStringLiteral("NULL");
  }
  if (c.tipo == Tipo::Inteiro) {
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? QString::number(n) : QStringLiteral("NULL");
  }
  return quote(t);
}
}  // namespace

// The order here is the order of the assignments and of the audit entries. The type decides how
// literal reads the text, so it must suit the database column.
const QList<Coluna>& colunas() {
  static const QList<Coluna> l = {
      {QStringLiteral("situacao"), Tipo::Texto},
      {QStringLiteral("proc_retorno_numero"), Tipo::Inteiro},
      {QStringLiteral("proc_retorno_data"), Tipo::Data},
      {QStringLiteral("pt_serasa_numero"), Tipo::Inteiro},
      {QStringLiteral("ca_serasa_numero"), Tipo::Inteiro},
      {QStringLiteral("ap_notforma"), Tipo::Texto},
      {QStringLiteral("ap_notdata"), Tipo::Data},
      {QStringLiteral("pg_data"), Tipo::Data},
      {QStringLiteral("pg_repasse_numero"), Tipo::Inteiro},
      {QStringLiteral("pg_repasse_data"), Tipo::Data},
      {QStringLiteral("dv_data"), Tipo::Data},
      {QStringLiteral("dv_processo"), Tipo::Inteiro},
      {QStringLiteral("dv_selo"), Tipo::Texto},
      {QStringLiteral("st_data"), Tipo::Data},
      {QStringLiteral("st_processo"), Tipo::Inteiro},
      {QStringLiteral("st_selo"), Tipo::Texto},
      {QStringLiteral("pt_livro"), Tipo::Inteiro},
      {QStringLiteral("pt_folha"), Tipo::Inteiro},
      {QStringLiteral("pt_flado"), Tipo::Texto},
      {QStringLiteral("pt_data"), Tipo::Data},
      {QStringLiteral("pt_alegou"), Tipo::Texto},
      {QStringLiteral("pt_selo"), Tipo::Texto},
      {QStringLiteral("pt_selo_digitalizacao"), Tipo::Texto},
      {QStringLiteral("pt_seloaux"), Tipo::Texto},
      {QStringLiteral("ca_data"), Tipo::Data},
      {QStringLiteral("ca_processo"), Tipo::Inteiro},
      {QStringLiteral("ca_selo"), Tipo::Texto},
      {QStringLiteral("ca_seloaux"), Tipo::Texto},
      {QStringLiteral("ir_irregularidade"), Tipo::Texto},
  };
  return l;
}

// A QHash has no fixed order, so the order of the panels comes from this list.
const QStringList& paineis() {
  static const QStringList l = {QStringLiteral("APONTADO"),   QStringLiteral("PAGO"),      QStringLiteral("DEVOLVIDO"),
                                QStringLiteral("SUSTADO"),    QStringLiteral("PROTESTADO"), QStringLiteral("CANCELADO"),
                                QStringLiteral("IRREGULAR")};
  return l;
}

// An unknown panel gives an empty list.
QStringList colunasDoPainel(const QString& painel) { return porPainel().value(painel); }

// The comparison is exact, capitals included.
QString painelDe(const QString& situacao) { return paineis().contains(situacao) ? situacao : QString(); }

// PAGO empties DEVOLVIDO, SUSTADO, PROTESTADO, CANCELADO and IRREGULAR; CANCELADO empties PAGO,
// DEVOLVIDO, SUSTADO and IRREGULAR. A state without a panel empties all but APONTADO.
QStringList paineisLimpos(const QString& situacao) {
  QStringList out;
  for (const QString& p : paineis()) {
    // The notification data and the header are never emptied.
    if (p == QLatin1String("APONTADO") || p == situacao) continue;
    // A cancelled title keeps the protest it cancels.
    if (situacao == QLatin1String("CANCELADO") && p == QLatin1String("PROTESTADO")) continue;
    out << p;
  }
  return out;
}

// Goes back one step per call: CANCELADO needs two to reach APONTADO. APONTADO and unknown states
// come back unchanged.
QString desfazer(const QString& s) {
  static const QStringList resultados = {QStringLiteral("PAGO"), QStringLiteral("DEVOLVIDO"), QStringLiteral("SUSTADO"),
                                         QStringLiteral("PROTESTADO"), QStringLiteral("IRREGULAR")};
  if (resultados.contains(s)) return QStringLiteral("APONTADO");
  if (s == QLatin1String("CANCELADO")) return QStringLiteral("PROTESTADO");
  return s;
}

QString salvarSql(const std::function<QString(const QString&)>& quote, qint64 id, const QString& numero,
                  const QString& chave, const QString& usuario, const QHash<QString, QString>& antigos,
                  const QHash<QString, QString>& novos) {
  // The new key is not recorded in the audit, so it alone never causes an update.
  QStringList sets{QStringLiteral("chave = ") + quote(chave)};
  TAuditoriaTexto audit;
  for (const Coluna& c : colunas()) {
    // A column missing from novos reads as empty and is written as NULL, so the caller must pass
    // every column, changed or not.
    const QString novo = novos.value(c.nome);
    sets << c.nome + QStringLiteral(" = ") + literal(quote, c, novo);
    // Trimmed as in literal, so the audit shows no outer blanks that the column does not receive.
    audit.alteracao(rotulo(c.nome), antigos.value(c.nome), novo.trimmed());
  }
  if (audit.vazio()) return QString();
  // Update and audit row travel in one string, the update first. arg applies only to the WHERE
  // piece, so a "%1" typed into a field is not replaced by the id.
  return QStringLiteral("/*ERRO_PRT_000019*/\nUPDATE tb_protesto SET ") + sets.join(QStringLiteral(", ")) +
         QStringLiteral(" WHERE id = %1;\n").arg(id) +
         Auditoria::insertSql(quote, usuario, QStringLiteral("ADMINISTRATIVO - Correção de Título"), quote(numero),
                              audit.texto());
}
}  // namespace Administrativo
