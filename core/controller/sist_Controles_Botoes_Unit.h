#pragma once
#include <optional>
// The register-form controller: it turns a window of one of the office's
// modules into a register window (a paged, searchable list of one table and a register
// panel in which one row is shown, created, edited, saved or deleted), bound
// by the names of the window's buttons, panels, queries and data controls.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/controller/ControlesHost.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/TListQuery.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class TClientDataSet;
class TDBGrid;
class TDataField;
class DbConnection;

class Tsist_Controles_Botoes : public QWidget {
  Q_OBJECT
 public:
  // Use NewControlesBotoes; the host owns the controller.
  Tsist_Controles_Botoes(QWidget* host, TListQuery* query, const QString& sqlSelect, bool semGrade,
                         const QString& filtroPermanente);
  ~Tsist_Controles_Botoes() override;

  // Host components found by name (null when the host has none).
  QPointer<QWidget> FPanelAuxiliar;
  QPointer<QWidget> FPanelCadastro;
  QPointer<QWidget> FPanelCadastroCentral;
  QPointer<QWidget> FPanelBusca;

  int LimitMIN = 0;
  int LimitTOTAL = 0;
  QString FiltroAuxiliar;
  QPointer<QComboBox> FiltroAuxiliarCB;
  QWidget* Local;
  TState State = TState::Consultar;
  TListQuery* Query;
  bool Updating = false;
  QString SQLSelect;
  QStringList SQLSalvar;
  QStringList SQLCancelar;
  QString Filtro_Permanente;

  // The host's buttons, or the controller's own of that role.
  QAbstractButton* btNovo;
  QAbstractButton* btEditar;
  QAbstractButton* btConsultar;
  QAbstractButton* btVisualizar;
  QAbstractButton* btSalvar;
  QAbstractButton* btCancelar;
  QAbstractButton* btImprimir;
  QAbstractButton* btExcluir;
  QAbstractButton* btFuncoes;
  QAbstractButton* btFechar = nullptr;

  // The controller's own button column.
  QAbstractButton* FbtNovo;
  QAbstractButton* FbtSalvar;
  QAbstractButton* FbtCancelar;
  QAbstractButton* FbtImprimir;
  QAbstractButton* FbtVisualizar;
  QAbstractButton* FbtConsultar;
  QAbstractButton* FbtExcluir;
  QAbstractButton* FbtFuncoes;
  QAbstractButton* FbtEditar;

  QAction* ActNovo;
  QAction* ActAlternar;
  QAction* ActSalvar;
  QAction* ActCancelar;
  QAction* ActExcluir;
  QAction* ActImprimir;
  QAction* ActFechar;

  // The list area.
  QWidget* PanelDBGrid;
  TDBGrid* DBGrid;
  QWidget* Panel_Rodape;
  QLabel* PanelRodapeControle;
  QLabel* ImageOcutar;
  QLabel* ImageExibir;
  QLabel* LabelQTDE;
  QLabel* Busca_Label;
  QLineEdit* EditBusca;
  QWidget* FiltroAuxiliarPN;
  QAbstractButton* btP[5];
  QAbstractButton* btListar;
  QAbstractButton* btImprimirDBGrid;
  QAbstractButton* btConfigurarDBGrid;

  // Statements the host adds to the save of a row, in the same write unit
  // (an audit row, for instance); given the row's dataset and its new key.
  std::function<QStringList(TClientDataSet* Tabela, const QString& chave)> ScriptAdicional;
  // Record keys of the saves (NewRecordKey unless a test sets its own).
  std::function<QString()> NewKey;
  // A column whose name would mislead the name rules declares how its typed
  // text is written.
  void DeclararTipo(const QString& fieldName, ControlesSQL::ValueKind kind);
  ControlesSQL::ValueKind TipoDe(const QString& fieldName) const;

  // Dispatcher of every button and action; a host handler's exception passes on.
  void btClick(QObject* Sender);
  void DblClick(QObject* Sender);
  void ImageExibirClick();
  bool RodapeAberto() const { return footerOpen_; }

  // List, paging and search.
  void btListarClick();
  void Pesquisar();
  void EditBuscaKeyPress(QObject* Sender, QChar& Key);
  bool EditBuscaKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void btLimiteClick(QObject* Sender);
  void DataSourceDataChange();
  void DBGridTitleClick(int column, Qt::KeyboardModifiers modifiers);
  void Master_TitleClick(int column, Qt::KeyboardModifiers modifiers);
  void DBGridColEnter();
  void DBGridCellClick(int column);
  void DBGridDblClick();
  void btImprimirDBGridClick();
  void btConfigurarDBGridClick();
  // The column the list is ordered and searched by.
  QString ColunaSelecionada() const;

  // Load, save and delete.
  bool CarregarTabela(bool Insert);
  bool CarregarValores(TClientDataSet* Tabela, TState FState);
  void IndexTabEstrutura(TClientDataSet* Tabela);
  void IndexTabDados(TClientDataSet* Tabela);
  void IndexTabFirst(TClientDataSet* Tabela);
  bool NovoTable();
  bool EditarTable();
  // False when a row could not be written: the window keeps what was typed.
  bool SalvarTable();
  bool FSalvarTable(TClientDataSet* Tabela, bool Atualizar);
  bool CancelarTable();
  void DeleteTable();
  // The save script of the current row of Tabela with the key K, not run.
  QStringList ScriptSalvar(TClientDataSet* Tabela, const QString& K);
  QString ValorSQL(const TDataField* Origem) const;
  QString ValorSQL(QWidget* Origem) const;
  static QString ValorExibicao(const TDataField* Field);
  static int ValorInteiro(const TDataField* Field);
  // The last save script sent (for the record of what was written).
  const QString& UltimoScript() const { return lastScript_; }

  // Field editing and keys of the host's data controls.
  void CadastroFormCreate(QWidget* host);
  void CadastroOnKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
  void CadastroOnKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
  void CadastroOnKeyPress(QObject* Sender, QChar& Key);
  void CadastroOnEnter(QObject* Sender);
  void CadastroOnExit(QObject* Sender);

  // The host's component of that name in any letter case (not the controller's own).
  QObject* HostComponent(const QString& name) const;
  template <class T>
  T* HostComponentAs(const QString& name) const { return qobject_cast<T*>(HostComponent(name)); }
  DbConnection& Connection() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildOwnWidgets();
  void buildListArea();
  QAbstractButton* bindButton(const QString& name, QAbstractButton* own);
  void applyRules();
  void showForState(QObject* sender);
  void openEmptyIfClosed();
  void safeClick(QObject* sender);
  int limite() const;
  bool hasNumero() const;
  ControlesSQL::AuxFilter auxFilter() const;
  void openList(const QString& sql);
  // Opens the page at LimitMIN of the template with this WHERE part.
  void openPage(const QString& where);
  int count(const QString& sql);
  // The list's field of a column of the table, read under its own name.
  TDataField* pageField(const QString& column) const;
  // A literal below every value of the order column, for the pager; empty
  // where the column's type has none.
  QString pageFloor() const;
  // The values of a loaded row (load order) for the pager's keys; none when a
  // key column is missing from the list or has a type it cannot compare exactly.
  std::optional<QList<std::optional<QString>>> pageBoundary(int row) const;
  void indexTabSalvar(TClientDataSet* T, const QString& chavePai, QStringList& lines);
  void deleteChildren(TClientDataSet* T, const QString& parentTable, const QString& parentCondition,
                      QStringList& lines);
  QString assignment(const QString& name, const QString& value, bool rawLiteral) const;
  void linkChildRows(TClientDataSet* ds, TClientDataSet* parent);
  void onChildRowAppended(TClientDataSet* ds);
  // Whether the current row of ds is a child of the current row of parent.
  bool belongsToParentRow(const TClientDataSet* ds, const TClientDataSet* parent) const;
  TControlesHost* handlersFor(QObject* sender) const;
  bool isOwn(const QObject* o) const;

  QSet<QObject*> bound_;
  QHash<TClientDataSet*, TClientDataSet*> parentOf_;
  QSet<TClientDataSet*> linked_;
  bool loadingChildren_ = false;
  int provisionalIds_ = 0;
  QHash<QString, ControlesSQL::ValueKind> tipos_;
  bool semGrade_;
  bool footerOpen_ = true;
  int footerHeight_ = 0;
  bool pageReopen_ = false;
  QString lastScript_;
  QString pageWhere_;  // the WHERE part of the last listing or search
  QString pageFilter_;  // its filter and order column, for the pager
  QString pageColumn_;
  QString pageSql_;    // the statement it opened
};

Tsist_Controles_Botoes* NewControlesBotoes(QWidget* Host, TListQuery* Query, const QString& SQLSelect,
                                           bool SemGrade = false, const QString& Filtro_Permanente = QString());
