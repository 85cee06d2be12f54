#pragma once
// The report designer: the page of a template with its bands one under the
// other, objects placed and sized with the mouse on a millimetre grid,
// toolbars, rulers, the band list, the property panel and the data tree.
// It edits a DesignDocument; "Salvar" hands the template to the caller.
#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include "reports/designer/DesignDocument.h"
#include "reports/designer/DesignerData.h"

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMainWindow;
class QScrollArea;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TReportDesigner;

// The sheet the bands and objects are drawn on.
class DesignSheet : public QWidget {
  Q_OBJECT
 public:
  explicit DesignSheet(TReportDesigner& designer, QWidget* parent = nullptr);

  // Pixels per template unit.
  double scale() const;
  // Sheet pixels of the printable area's top left corner.
  QPointF origin() const;
  QPointF toUnits(const QPointF& pixels) const;
  QPointF toPixels(const QPointF& units) const;
  // The object's rectangle on the sheet, in units (band display top added).
  QRectF sheetRect(const QString& name) const;
  void relayout();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  enum class Drag { None, Move, Resize, Create, Rubber, BandHeight };
  QString objectAt(const QPointF& units) const;
  // Handle index 0..7 of the single selected object under the point, or -1.
  int handleAt(const QPointF& pixels) const;
  TReportDesigner& d_;
  Drag drag_ = Drag::None;
  QPointF pressUnits_;
  QPointF nowUnits_;
  int handle_ = -1;
  int band_ = -1;
};

class TRuler : public QWidget {
 public:
  TRuler(Qt::Orientation o, TReportDesigner& designer, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Qt::Orientation o_;
  TReportDesigner& d_;
};

class TReportDesigner : public QDialog {
  Q_OBJECT
 public:
  TReportDesigner(const ReportTemplate& report, const DesignerData& data, QWidget* parent = nullptr);

  DesignDocument& document() { return doc_; }
  const DesignerData& data() const { return data_; }
  // True once "Salvar" was used; the template as last saved.
  bool Salvo = false;
  ReportTemplate Modelo;

  // The tool the mouse places: an object element, or empty for selecting.
  QString tool() const { return tool_; }
  void setTool(const QString& tag);
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  double gridMm() const { return snap_ ? gridMm_ : 0; }
  bool gridVisible() const { return gridVisible_; }

  const QStringList& selection() const { return selection_; }
  int selectedBand() const { return band_; }
  void select(const QStringList& objects, int band = -1);
  void selectBand(int band);

  // Edits of the toolbars and panels.
  void Salvar();
  void Visualizar();
  void Desfazer();
  void Refazer();
  void Excluir();
  int AdicionarBanda(const QString& tag);
  void RemoverBanda();
  void MoverBanda(int delta);
  void Alinhar(DesignDocument::Align how);
  // Edits the selected text (or barcode expression) in the expression editor.
  void EditarTexto();
  // Sets a property of the selection (objects, else the band, else the page) by its row caption.
  void setProperty(const QString& attribute, const QString& value);
  QString property(const QString& attribute) const;

  // After every edit: panels and sheet drawn again.
  void refresh();

  QMainWindow* Janela;
  DesignSheet* Folha;
  QScrollArea* Rolagem;
  TRuler* ReguaH;
  TRuler* ReguaV;
  QListWidget* Bandas;
  QTableWidget* Propriedades;
  QTreeWidget* Dados;
  QLabel* Situacao;
  QAction* acSalvar;
  QAction* acVisualizar;
  QAction* acDesfazer;
  QAction* acRefazer;
  QAction* acExcluir;
  QAction* acGrade;
  QAction* acAjustar;
  QActionGroup* Ferramentas;

  static QString bandCaption(const QString& tag);
  static QStringList bandTags();

 public:
  // Closing asks to keep unsaved edits.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildActions();
  void refreshBands();
  void refreshProperties();
  void propertyEdited(int row);
  void dataDoubleClicked(QTreeWidgetItem* item);
  bool askToKeep();
  DesignDocument doc_;
  DesignerData data_;
  QByteArray savedBytes_;
  QString tool_;
  double zoom_ = 1.0;
  double gridMm_ = 1.0;
  bool snap_ = true;
  bool gridVisible_ = true;
  QStringList selection_;
  int band_ = -1;
  bool filling_ = false;
};

// Opens the designer modally on the template; true when it was saved, and
// the template then holds what was designed.
bool DesenharRelatorio(ReportTemplate& report, const DesignerData& data);
