#pragma once
#include <optional>
// The paged search list that register windows embed beside a record editor:
// the grid over the editor's dataset, the search box, the five-button pager
// and the column chooser, with each user's column layout kept in the database.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/dataset/GridColumns.h"
#include "core/editor/SearchSql.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QSplitter;
class TDBGrid;
class TQryCONSULTA;
class TTabela;

class Tsist_KernelPQ : public QWidget {
  Q_OBJECT
 public:
  using TCarregarQry = std::function<void(TQryCONSULTA& Qry, const QString& Tabela, const QString& Filtro,
                                          const QString& Ordem, int LimitInicial)>;
  using TCarregarQryCount = std::function<void(TQryCONSULTA& Qry, const QString& Tabela, const QString& Filtro)>;

  // owner: the hosting window, whose name keys the user's layout.
  explicit Tsist_KernelPQ(QWidget* owner);
  ~Tsist_KernelPQ() override;

  QString FiltroAuxiliar;
  int LimitTOTAL = 0;
  int LimitMIN = 0;
  std::unique_ptr<TQryCONSULTA> Qry;
  TTabela* Tabela = nullptr;
  TCarregarQry CarregarQry;
  TCarregarQryCount CarregarQryCount;

  TDBGrid* DBGrid;
  QSplitter* Splitter1;
  QFrame* Pan_GridPesquisa;
  QFrame* Pan_EdtPesquisa;
  QLineEdit* EditBusca;
  QFrame* PnPesquisar;
  QLabel* Image2;
  QFrame* pnFiltro;
  QLabel* Image4;
  QFrame* PanelPaginacao;
  QLabel* Label9;
  QPushButton* btP[5];
  QFrame* pnConfigurar;
  QLabel* Image3;

  void CarregarPreferencias();
  // sender null: started from the keyboard.
  virtual void PnPesquisarClick(QObject* sender);
  void CarregarDataSet();
  void UpdatePaginacao();
  void btP1Click(int buttonIndex);
  void DBGridTitleClick(int column, bool ctrl);
  void DBGridDblClick();
  void pnConfigurarClick();

  // The key of the user's layout row.
  QString layoutKey() const;
  // Columns of the editor's fields offered for the search.
  QList<TColumn> searchColumns() const;
  // Rows per page.
  static int limit();
  static int userId();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QList<std::optional<QString>>> pageBoundary(int row) const;
  void runSearch(QObject* sender);
  void applyLayout(const QList<TColumn>& columns);
  QPointer<QWidget> owner_;
  // The form's own page statement and what the pager needs to read its pages.
  QString ownSql_;
  QString pageFilter_;
  QString pageColumn_;
  QString pageTable_;
  bool reverseRows_ = false;
};
