#pragma once
// The definition editor "Configurar relatório": title, group, description,
// icon, layout model and visibility of a report definition; its questions;
// its data sets with SQL, filters and fields; and "Desenhar", the report
// designer on its template. It works on copies: nothing reaches the
// definition before "Salvar / Sair".
#include <QDialog>
#include <QImage>
#include <functional>

#include "reports/definitions/DataPacket.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/engine/ReportTemplate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

class Tsist_RelatorioDesign : public QDialog, public ReportDefinitionEditor {
  Q_OBJECT
 public:
  explicit Tsist_RelatorioDesign(ReportDefinition& owner, QWidget* parent = nullptr);

  bool Ok = false;

  QLineEdit* edTitulo;
  QComboBox* edGrupo;
  QPlainTextEdit* edDescricao;
  QLabel* edIcone;
  QCheckBox* CheckBoxExibir;
  QListWidget* edLayout;
  QPushButton* btnDesenhar;
  QPushButton* btnSalvar;
  QPushButton* btnFechar;
  QToolButton* btnGrupoMais;
  QTabWidget* PageControl;
  QTabWidget* PageControlProjeto;
  QTableWidget* DBGridPergunta;
  QPlainTextEdit* DBMemoOpcoes;
  QCheckBox* CheckBoxGerarSql;
  QTableWidget* DBGridTabelas;
  QTableWidget* DBGridFiltros;
  QTableWidget* DBGridFields;
  QPlainTextEdit* SynMemoQuery;

  // The editor's copies.
  DataPacket ClientDS_Tabelas;
  DataPacket ClientDS_Pergunta;
  DataPacket ClientDS_Filtros;
  DataPacket ClientDS_Fields;
  ReportTemplate Report;
  bool Desenhado = false;

  // ReportDefinitionEditor
  bool execute(ReportDefinition& definition) override;
  bool exibir() const override;
  QByteArray iconBitmap() const override;

  void btnSalvarClick();
  void btnFecharClick();
  void btnDesenharClick();
  void edIconeDblClick();
  // Navigator commands of the four grids.
  void inserirPergunta();
  void excluirPergunta();
  void inserirTabela();
  void excluirTabela();
  void inserirFiltro();
  void excluirFiltro();
  void inserirCampo();
  void excluirCampo();
  // Stores the current data set's parts into its row (before leaving it).
  void ClientDS_TabelasBeforePost();
  // Shows the data set of that row.
  void ClientDS_TabelasAfterScroll(int row);
  int tabelaAtual() const { return current_; }

  // The icon file picker (tests replace it): an empty name is a cancel.
  static std::function<QString()> PickIcon;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void FormCreate();
  void FormClose();
  void fillGrid(QTableWidget* grid, const DataPacket& packet, const QStringList& fields);
  void cellEdited(QTableWidget* grid, DataPacket& packet, const QStringList& fields, int row, int col);
  void refreshChoices();
  void gerarSqlToggled(bool on);
  ReportDefinition& owner_;
  QImage icon_;
  bool iconChanged_ = false;
  int current_ = -1;
  bool filling_ = false;
};
