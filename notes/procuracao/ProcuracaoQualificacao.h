#pragma once
// The qualification text of a party of a power of attorney, written from the
// person's newest signature card.
#include <QDate>
#include <QString>

class DbConnection;

// The card's values the qualification reads; dates already as the card
// shows them ("dd/MM/yyyy", empty when not filled).
struct CartaoQualificacao {
  QString tipo;
  QString cpf_cnpj;
  QString documento;
  QString documento_emissor;
  QString documento_emissao;
  QString mf;
  QString nome;
  QString dtnascimento;
  QString nacionalidade;
  QString estado_civil;
  QString filiacao_pai;
  QString filiacao_mae;
  QString profissao;
  QString end_uf;
  QString end_cidade;
  QString end_bairro;
  QString end_logradouro;
};

// Only A-Z / a-z change case; accented letters keep theirs ("VIÚVA" -> "viÚva").
QString LowerAscii(const QString& text);
QString UpperAscii(const QString& text);

// Nationality, civil state, birth, filiation, profession, identity document,
// CPF/CNPJ and address, each piece only when its values are filled.
QString Montar_Qualificacao(const CartaoQualificacao& card);

// The card with the largest id whose cpf_cnpj is exactly this text; false when none.
bool LerCartaoQualificacao(DbConnection& db, const QString& cpfCnpj, CartaoQualificacao& card);
