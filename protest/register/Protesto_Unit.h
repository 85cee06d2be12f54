#pragma once
// The protest register's main window "Protesto de Títulos": the function
// panel (PanelPrincipal) with its alert counters, and the register
// (PanelAuxiliar) of titles run by the register-form controller, through
// which a clerk enters a title and consults or edits one.
#include <QColor>
#include <QHash>
#include <QString>
#include <functional>

#include "core/controller/ControlesHost.h"
#include "core/frame/ModuleForms.h"

class DbConnection;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TListQuery;
class TMaskEdit;
class Tsist_Controles_Botoes;

class TProtesto : public TModuleForm, public TControlesHost {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto(DbConnection* db = nullptr);
  ~TProtesto() override;

  DbConnection& Connection() const;
  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_protesto = nullptr;

  QWidget* PanelBotoes;
  QWidget* PanelPrincipal;
  QWidget* PanelAuxiliar;
  QWidget* PanelBusca;
  QScrollArea* PanelCadastro;
  QWidget* PanelCadastroCentral;
  QComboBox* FiltroAuxiliarCB;

  // The function panel.
  QPushButton* btFnCadastro;
  QPushButton* btFnNotificacao;
  QPushButton* btFnNoPrazo;
  QPushButton* btFnProtestar;
  QPushButton* btFnCancelar;
  QPushButton* btFnRepasse;
  QPushButton* btFnCertidoes;
  QPushButton* btFnEletronicos;
  QPushButton* btFnOutras;
  QLabel* imgNotificar;
  QLabel* lbNotificar;
  QLabel* lbNotificarTexto;
  QLabel* imgProtestar;
  QLabel* lbProtestar;
  QLabel* lbProtestarTexto;

  // The status line under the list.
  QWidget* PanelStatus;
  QLabel* lbHistorico;
  QLabel* lbHistoricoData;
  QLabel* lbInformacao;

  // Detail controls by column name (lower case).
  QWidget* campo(const QString& coluna) const;
  QLabel* lbSituacao() const;
  QHash<QString, QWidget*> PanelsSituacao;  // by state
  QLabel* lbCaPtLivro;
  QLabel* lbCaPtFolha;
  QLabel* lbCaPtData;
  QLabel* lbCaPtSelo;
  QLabel* lbCaPtRemessa;

  // Hooks the controller calls.
  void DoAfterInsert();
  void DoBeforeEdit();
  void DoBeforePost();
  void DoAtualizar(QObject* sender);
  void DoFFuncoes();
  void DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DoKeyUp(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DoKeyPress(QObject* sender, QChar& key);
  void DoEnter(QObject* sender);
  void DoExit(QObject* sender);

  // The counters of the function panel.
  void AtualizarAlertas();
  // Shows the register and focuses its list.
  void btFnCadastroClick();
  // The function windows; each found by its component name or made, shown
  // dimmed and freed.
  void AbrirJanela(const QString& className, const QString& componentName, const QString& caption);
  void btFnOutrasClick();

  // Lookups of the detail (F2 or the button beside the field).
  void BuscarDevedor();
  void BuscarApresentante();
  void BuscarCedente();
  void BuscarCredor();
  void BuscarCep();
  void BuscarSelo(const QString& coluna, int tipo);
  void BuscarProcesso(const QString& coluna);
  void PropostaLivroProtesto();

  // The list's colour of a display state (invalid: the grid's default).
  static QColor CorSituacao(const QString& situacaoReal);
  // The list statement (the controller's template).
  static QString ListSQL();

  // The cancellation entry, until its window exists.
  static std::function<void(TProtesto*)> CancelarTitulosSeam;

 private:
  void buildFunctionPanel();
  void buildRegister();
  QWidget* buildDetail();
  void ordenarTabulacao();
  void setEntradaEnabled(bool on);
  bool editando() const;
  QString texto(const QString& coluna) const;
  void setTexto(const QString& coluna, const QString& valor);
  void limparPainel(const QString& situacao);
  void atualizarHistorico();
  // The title's columns the list does not read, by the id of the current row.
  void lerRegistro();
  void DoCarregarTabela();
  QStringList auditoria(const QString& chave);
  void paintRow(QPainter* p, const QRect& rect, int column, bool selected);

  DbConnection* db_;
  QHash<QString, QWidget*> campos_;
  QHash<QString, QString> carregados_;  // the texts of the title as loaded
  QStringList somenteRegistro_;  // columns of the title's fields the list does not read
  TListQuery* registro_ = nullptr;
  QString documentoEntrada_;
  QList<QWidget*> entrada_;
};

// Registers the protest windows with the frame.
void InstallProtestWindows();
