#pragma once
// The distribution register "Distribuição de Protesto": the clerk enters the
// titles handed to the protest offices by hand; each entry gets the next
// number, the next office in rotation, the day's date, a distribution seal
// and its protocol. List, search, new, edit, save and cancel are the
// register-form controller's.
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/controller/ControlesHost.h"
#include "core/frame/ModuleForms.h"

class DbConnection;
class QLabel;
class QPushButton;
class QScrollArea;
class TListQuery;
class Tsist_Controles_Botoes;

class TDistribuicao : public TModuleForm, public TControlesHost {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TDistribuicao(DbConnection* db = nullptr);
  ~TDistribuicao() override;

  DbConnection& Connection() const;
  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_pt_distribuicao = nullptr;
  QWidget* PanelBusca;
  QScrollArea* PanelCadastro;

  // The offices of DSPCRTNUM in rotation order ("01", "02", ...).
  QStringList ZADODOVUS;
  // The text a document field had when it took the focus.
  QString CPF_CNPJ_Change;

  QLabel* DBTID;
  QPushButton* btSelo;
  QPushButton* btDevedor;
  QPushButton* btApresentante;
  QPushButton* btSacador;
  QPushButton* btCedente;
  QPushButton* btDevCep;
  QPushButton* btSacCep;

  // The entry control of a column (lower case), null when there is none.
  QWidget* campo(const QString& coluna) const;
  QString texto(const QString& coluna) const;
  void setTexto(const QString& coluna, const QString& valor);

  // Hooks the controller calls.
  void DoAfterInsert();
  void DoBeforeEdit();
  void DoBeforePost();
  void DoAfterPost();
  void DoAfterCancel();
  void DoFFuncoes();
  void DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DoKeyUp(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DoKeyPress(QObject* sender, QChar& key);
  void DoEnter(QObject* sender);
  void DoExit(QObject* sender);

  // A click on the number while inserting: another number and office.
  void DBTIDClick();
  // The seal choice; the seal returned is reserved for this desk.
  QString DistribuicaoSELO(const QString& SeloOLD);
  // Fills a party (by its button or document field) from its latest entry.
  void Preencher(QObject* Sender, bool Conserva);
  void btSeloClick();

  // The list statement (the controller's template).
  static QString ListSQL();
  // The seals this entry holds reserved and has not used yet.
  const QStringList& SelosReservados() const { return reservados_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildDetail();
  bool editando() const;
  void mostrarNumero(qint64 id, int office);
  void liberarSelo(const QString& selo);
  void liberarReservas();
  QStringList salvarSelo(const QString& chave);

  DbConnection* db_;
  QHash<QString, QWidget*> campos_;
  QStringList reservados_;
  QString seloCarregado_;  // the seal of the row being edited
  bool numeroEscolhido_ = false;  // the clerk chose the number (not the proposal)
};

// Registers the distribution register with the frame.
void InstallDistributionWindows();
