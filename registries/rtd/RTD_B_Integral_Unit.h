#pragma once
// "RTD Integral": the register of titles and documents on the register-form
// controller. The window adds the numbering proposal (the save takes the
// number under the lock), page arithmetic, categories and natures, presenter
// checks, the delete of the last registration only, the seal pickers, the
// book-page imaging, the printed stamp, the batch navigator, the parties of
// the document with their notification data and diligences.
#include <QString>
#include <QStringList>

#include "core/controller/ControlesHost.h"
#include "core/frame/ModuleForms.h"
#include "registries/edut/EdutImport.h"
#include "registries/rtd/RtdNumbering.h"
#include "registries/rtd/PickedSeals.h"
#include "registries/rtd/RtdPositionFields.h"

class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;
class TClientDataSet;
class TDBGrid;
class TListQuery;
class TMaskEdit;
class TRTD_eDUT_Painel;
class Tsist_Controles_Botoes;

class TRTD : public TModuleForm, public TControlesHost {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TRTD(DbConnection* db = nullptr);
  ~TRTD() override;

  DbConnection& Connection() const;
  static QString ListSQL();

  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_rtd_b_registro;
  TClientDataSet* ds_tb_rtd_b_registro;
  TListQuery* tb_rtd_b_registro_partes;
  TClientDataSet* ds_tb_rtd_b_registro_partes;
  TListQuery* tb_rtd_b_registro_ocorrencia;
  TClientDataSet* ds_tb_rtd_b_registro_ocorrencia;

  QLabel* DBTNUMERO;
  QLabel* DBTProtocolo;
  TMaskEdit* DBTDATA;
  QLineEdit* DBTLIVRO;
  QLineEdit* DBTFOLHAI;
  QLineEdit* DBTFOLHAI_LADO;
  QLineEdit* DBTFOLHAF;
  QLineEdit* DBTFOLHAF_LADO;
  QSpinBox* DBTFOLHAQTDE;
  QLineEdit* dbtdv_av_anterior;
  QLineEdit* DBTSELO;
  QLineEdit* DBTselo_digitalizacao;
  QComboBox* DBTTIPO;
  QComboBox* DBTNATUREZA;
  QLineEdit* DBTAPRES_CPF_CNPJ;
  QLineEdit* DBTAPRES_NOME;
  TMaskEdit* DBTEMISSAO;
  QLineEdit* DBTVALOR;
  QPlainTextEdit* DBTRESUMO;
  QLineEdit* DBTCECAF;
  QComboBox* DBTCECAF_STATUS;
  QPlainTextEdit* DE_DBTRESUMO;
  QPlainTextEdit* DBTCECAF_DADOS;
  // The eDUT panel (its number field, status, summary and the two imports).
  TRTD_eDUT_Painel* painelEdut;
  QPushButton* DE_BTCECAF;
  QPushButton* DE_BTBX_PROTOCOLOS;

  QPushButton* btSelo;
  QPushButton* btSeloDigitalizacao;
  QPushButton* vtTitulos;
  QPushButton* btApresentante;
  QPushButton* btRegistroClean;  // "X": not registered
  QPushButton* btDigitalizar;
  QPushButton* btCarimbo;
  QPushButton* btPessoal;
  QWidget* pnResumo;
  QWidget* pnEdut;
  QWidget* pnNotificacao;
  QWidget* pnLote;
  QPushButton* ltfirst;
  QPushButton* ltprior;
  QPushButton* ltnext;
  QPushButton* ltlast;
  QPushButton* ltdelete;
  QLabel* lbLote;

  // The parties of the document and the notification of a notified party.
  TDBGrid* dbgPartes;
  QPushButton* btParteNovo;
  QPushButton* btParteEditar;
  QPushButton* btParteExcluir;
  QTabWidget* pcNotificacao;
  QPlainTextEdit* DBTnt_endereco;
  QLineEdit* DBTnt_selo;
  QPushButton* btNtSelo;
  QTableWidget* dbgOcorrencias;
  QPushButton* btOcorrenciaNovo;
  QPushButton* btOcorrenciaEditar;
  QPushButton* btOcorrenciaExcluir;
  QPlainTextEdit* DBTnt_certidao;
  QLineEdit* DBTnt_certidao_selo;
  QLineEdit* DBTnt_certidao_data;
  QPushButton* btNtCertidaoSelo;

  // Hooks the controller calls.
  void DoAfterInsert();
  void DoAfterEdit();
  void DoBeforePost();
  void DoBeforeDelete();
  void DoCarregarTabela();
  void DoFFuncoes();
  void DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DoEnter(QObject* sender);
  void DoExit(QObject* sender);
  void Verifica_Atualiza(QObject* sender = nullptr);

  bool editando() const;
  bool inserindo() const;
  // The proposal the last new registration showed.
  const RtdNumbering::Position& proposta() const { return proposta_; }

  void CarregarNaturezas();
  void DBTProtocoloDblClick();
  void btRegistroCleanClick();
  void BuscarSelo(QLineEdit* field, int tipo);
  void btDigitalizarClick();
  void btCarimboClick();
  void btPessoalClick();
  void vtTitulosClick();
  void ltClick(QPushButton* which);
  void ApresentanteFormatar();

  // Parties.
  void ParteNovo();
  void ParteEditar();
  void ParteExcluir();
  void NtSeloClick(bool certidao);
  void OcorrenciaNovo();
  void OcorrenciaEditar();
  void OcorrenciaExcluir();
  void AtualizarPartes();

  // eDUT import: the place the batch starts from, the rows it hands back
  // (the first fills the current registration, the others join the batch)
  // and the cancel it asks for.
  RtdPosicao PosicaoEdut() const;
  void PreencherEdut(const QList<EdutRegistro>& rows);
  void CancelarEdut();
  // Whether the set holds an imported eDUT batch (saved through the import).
  bool loteEdut() const { return loteEdut_; }
  // The category of the current registration.
  QString tipo() const;
  QString natureza() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildDetail();
  QWidget* buildParties(QWidget* parent);
  void linkPageArithmetic();
  void copyEntryToRow();
  void loadRowToEntry();
  void saveNew();
  void saveEdut();
  bool openPartyDialog();
  bool openOccurrenceDialog(bool inserting);
  void partyFieldsToRow();
  int currentPartyId() const;
  QList<int> occurrenceRows() const;
  QString setting(const QString& code) const;

  // Seals picked since the registration was loaded: reserved for this desk,
  // used in the save, released when the edit is cancelled.
  PickedSeals picked_;
  void seloEscolhido(int tipo, const QString& antigo, const QString& novo);
  QStringList consumeLines(const QString& numero);
  void releasePicked();

  DbConnection* db_;
  RtdNumbering::Position proposta_;
  RtdPositionFields position() const;
  bool tipoMudou_ = false;
  bool loadingParty_ = false;
  bool loteEdut_ = false;
};

// Registers the RTD and RPJ windows with the frame.
void InstallRegistriesRtdWindows();
