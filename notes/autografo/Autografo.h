#pragma once
// The signature card's rules: validity, the one valid card per CPF/CNPJ, the
// save that checks it under the holder's lock, renewal, deletion and the
// card print chosen by the office's setting.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "core/kernel/Exceptions.h"

class DbConnection;
class TClientDataSet;
class TTabela;

namespace Autografo {

constexpr int kValidadePadrao = 10;
// The card record of the register: the columns of tb_notas_autografo the
// window edits, with their list titles. Photo and templates are not searched.
void CriarCampos(TClientDataSet& ds);

// Years a card stays valid: the setting NOTAUTVNC when it holds a positive integer.
int TempoVencimento(DbConnection& db);
int TempoVencimento(const QString& valor);
// The earliest opening date still valid today.
QDate LimiteValidade(const QDate& hoje, int anos);
bool Valido(const QDate& abertura, const QDate& hoje, int anos);

// The number of a valid card of the CPF/CNPJ other than `excetoId` (0: any),
// or nothing. An empty CPF/CNPJ has no duplicate.
std::optional<int> Duplicado(DbConnection& db, const QString& cpfCnpj, const QDate& hoje, int anos, int excetoId = 0);
QString MensagemDuplicado(int numero);

// A save refused: the holder has another valid card.
class EDuplicado : public Exception {
 public:
  explicit EDuplicado(int numero) : Exception(MensagemDuplicado(numero)), numero_(numero) {}
  int numero() const { return numero_; }

 private:
  int numero_;
};

// Saves the editor's card in one transaction: the holder's cards are locked
// and checked again, the row is written and the digitisation seal reserved
// for it (`seloReservado`, empty for none) is used. Returns the card's id.
// Throws EDuplicado, or the database's error; nothing is written then.
int Salvar(DbConnection& db, TTabela& editor, const QString& seloReservado, const QDate& hoje, int anos);

// Deletes the card and its page images in one transaction; a card that has
// recognitions is kept (Exception with MensagemTemReconhecimentos).
void Excluir(DbConnection& db, int id);
QString MensagemTemReconhecimentos();

// The fields a renewal copies into the new card, with today's opening.
QVariantMap CamposRenovados(const QVariantMap& atual, const QDate& hoje);

// The card report of the setting NOTAUTMOD: 1301 for "CARTÃO A5", else 1302;
// after a save "N/A" prints none (0).
int RelatorioFicha(const QString& modelo, bool aposSalvar);

// "SR" or "SRA": anything else counts as "SR".
QString Genero(const QString& mf);
// The list with the value added when missing.
QStringList ComValor(QStringList lista, const QString& valor);

}  // namespace Autografo
