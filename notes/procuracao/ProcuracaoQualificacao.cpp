/*
 * Turns a person's signature card into the comma-separated clause that describes that person in a
 * power of attorney. LerCartaoQualificacao fills a card from one database row, and
 * Montar_Qualificacao builds the text from a card without touching the database. Dates become text
 * while the card is read, so the builder copies them as they are. An empty field means "not
 * filled" all the way through, and nothing is kept between calls.
 */
#include "notes/procuracao/ProcuracaoQualificacao.h"

#include "core/db/DbConnection.h"
#include "core/kernel/Letters.h"

namespace {
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// A null or unreadable date gives empty text, which the builder takes as not filled. A stored
// 1980-03-04 gives "04/03/1980".
QString cardDate(const DbResult& r, int col) {
  if (r.isNull(0, col)) return QString();
  const QDate d = DbText::toDate(r.text(0, col));
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
}  // namespace

// The two cases of a letter lie 32 code points apart ("A" is 65, "a" is 97), and the range test
// keeps every other character as it is.
QString LowerAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return out;
}

QString UpperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return out;
}

QString Montar_Qualificacao(const CartaoQualificacao& c) {
  // The match is exact, accent and capitals included; any other type gets the wording for a
  // natural person.
  const bool juridica = c.tipo.trimmed() == QStringLiteral("PESSOA JURÍDICA");
  QString nacionalidade, estadoCivil, nascimento, filiacao, profissao, documento, cpfCnpj, endereco;
  if (!blank(c.nacionalidade)) nacionalidade = QStringLiteral(", ") + LowerAscii(c.nacionalidade.trimmed());
  if (!blank(c.estado_civil)) estadoCivil = QStringLiteral(", ") + LowerAscii(c.estado_civil);
  // Birth needs an exact "SRA" or "SR", because the participle must agree; with another value the
  // piece is left out.
  if (!juridica && !blank(c.dtnascimento)) {
    if (c.mf == QStringLiteral("SRA"))
      nascimento = QStringLiteral(", nascida ") + c.dtnascimento;
    else if (c.mf == QStringLiteral("SR"))
      nascimento = QStringLiteral(", nascido ") + c.dtnascimento;
  }
  const QString filho = c.mf == QStringLiteral("SR") ? QStringLiteral("filho") : QStringLiteral("filha");
  if (!blank(c.filiacao_mae)) filiacao = QStringLiteral(", ") + filho + QStringLiteral(" de ") + ProperCaseName(c.filiacao_mae);
  if (!blank(c.filiacao_pai)) {
    // The father joins with " e " only if the mother has already opened the piece; alone, he opens
    // it himself.
    if (!filiacao.isEmpty())
      filiacao += QStringLiteral(" e ") + ProperCaseName(c.filiacao_pai);
    else
      filiacao = QStringLiteral(", ") + filho + QStringLiteral(" de ") + ProperCaseName(c.filiacao_pai);
  }
  if (!blank(c.profissao)) profissao = QStringLiteral(", ") + LowerAscii(c.profissao);
  if (!blank(c.documento)) {
    // Issuer and issue date hang on the document number: without it neither is written.
    documento = QStringLiteral(", portador do documento de identificação n. ") + LowerAscii(c.documento);
    if (!blank(c.documento_emissor)) documento += QStringLiteral(", emitida por ") + UpperAscii(c.documento_emissor);
    if (!blank(c.documento_emissao)) documento += QStringLiteral(", em ") + LowerAscii(c.documento_emissao);
  }
  if (!blank(c.cpf_cnpj))
    cpfCnpj = (juridica ? QStringLiteral(", inscrito no CNPJ/MF n. ") : QStringLiteral(", inscrito no CPF/MF n. ")) +
              LowerAscii(c.cpf_cnpj);
  if (!blank(c.end_logradouro)) {
    endereco = (juridica ? QStringLiteral(", sediada na ") : QStringLiteral(", residente/domiciliado na ")) +
               ProperCaseName(c.end_logradouro);
    if (!blank(c.end_bairro)) endereco += QStringLiteral(", bairro ") + ProperCaseName(c.end_bairro);
    if (!blank(c.end_cidade)) endereco += QStringLiteral(", ") + ProperCaseName(c.end_cidade);
    // The state is attached to the city by a hyphen ("Fortaleza-CE"), so it needs a city. Without
    // a street the whole address is left out.
    if (!blank(c.end_uf) && !blank(c.end_cidade)) endereco += QStringLiteral("-") + UpperAscii(c.end_uf);
  }
  // Each piece brings its own leading ", ", so any of them may come first. Dropping two characters
  // turns ", brasileira, casada" into "brasileira, casada"; with no pieces the result stays empty.
  return (nacionalidade + estadoCivil + nascimento + filiacao + profissao + documento + cpfCnpj + endereco).mid(2);
}

bool LerCartaoQualificacao(DbConnection& db, const QString& cpfCnpj, CartaoQualificacao& card) {
  // The values below are read by position, so the select list and the indexes must change
  // together.
  const DbResult r = db.query(
      QStringLiteral("select tipo, cpf_cnpj, documento, documento_emissor, documento_emissao, mf, nome, dtnascimento, "
                     "nacionalidade, estado_civil, filiacao_pai, filiacao_mae, profissao, end_uf, end_cidade, end_bairro, "
                     "end_logradouro from tb_notas_autografo where cpf_cnpj = %1 order by id desc limit 1")
          .arg(db.quote(cpfCnpj)));
  // With no row the caller's card keeps the values it had.
  if (r.rowCount() == 0) return false;
  card.tipo = r.text(0, 0);
  card.cpf_cnpj = r.text(0, 1);
  card.documento = r.text(0, 2);
  card.documento_emissor = r.text(0, 3);
  card.documento_emissao = cardDate(r, 4);
  card.mf = r.text(0, 5);
  card.nome = r.text(0, 6);
  card.dtnascimento = cardDate(r, 7);
  card.nacionalidade = r.text(0, 8);
  card.estado_civil = r.text(0, 9);
  card.filiacao_pai = r.text(0, 10);
  card.filiacao_mae = r.text(0, 11);
  card.profissao = r.text(0, 12);
  card.end_uf = r.text(0, 13);
  card.end_cidade = r.text(0, 14);
  card.end_bairro = r.text(0, 15);
  card.end_logradouro = r.text(0, 16);
  return true;
}
