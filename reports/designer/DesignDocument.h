#pragma once
// The report designer's document: a template being edited, with the edits
// the designer offers (bands, objects, properties, alignment) and undo/redo.
// Edits work on the template's element tree itself, so whatever the designer
// does not know (other attributes, elements, comments) stays as it was, and
// a template saved without edits is written as it was read.
// Plain logic: the designer window and the tests call it directly.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "reports/engine/ReportTemplate.h"

class DesignDocument {
 public:
  DesignDocument();
  explicit DesignDocument(ReportTemplate report);

  const ReportTemplate& report() const { return report_; }
  QByteArray write() const { return report_.write(); }
  // An edit was made since loading (undone edits count as none).
  bool modified() const { return revision_ != 0; }

  // The first report page; a blank template gets its data page and an A4 page.
  TemplateNode& page();
  bool hasPage() const;
  PageSpec pageSpec() const;
  void setPageAttribute(const QString& name, const QString& value);

  // Bands of the page in the order they print (by Top, document order for ties).
  int bandCount() const;
  const TemplateNode& band(int index) const;
  int bandIndex(const QString& name) const;
  // Adds a band of that element after the band at index (-1: at the end);
  // returns the new band's index. Bands below move down.
  int addBand(const QString& tag, int after = -1);
  void removeBand(int index);
  // Moves the band one place up (-1) or down (+1); returns its new index.
  int moveBand(int index, int delta);
  // Height in template units; bands below move with it.
  void setBandHeight(int index, double height);
  void setBandAttribute(int index, const QString& name, const QString& value);
  // The band's top on the designer's sheet (bands stacked with their captions).
  static constexpr double kBandGap = 20;
  // Where each band stands on the sheet: at its Top, or below the band above
  // it (and its caption) when the stored Tops overlap.
  QList<double> displayTops() const;
  // The band at that sheet position (band units below its display top), or -1.
  int bandAt(double sheetY) const;

  // Objects of a band, in document order.
  QList<const TemplateNode*> objects(int band) const;
  // The band holding the object of that name, or -1.
  int bandOfObject(const QString& name) const;
  const TemplateNode* object(const QString& name) const;
  // A new object of that element at rect (band units); returns its name.
  QString addObject(int band, const QString& tag, const QRectF& rect);
  void removeObjects(const QStringList& names);
  // Moves objects by (dx, dy); an object whose top leaves its band's upper
  // or lower edge goes to the band it now lies over.
  void moveObjects(const QStringList& names, double dx, double dy);
  void setObjectRect(const QString& name, const QRectF& rect);
  QRectF objectRect(const QString& name) const;
  void setObjectAttribute(const QString& name, const QString& attribute, const QString& value);
  // Several attribute changes as one undo step.
  void setObjectAttributes(const QStringList& names, const QString& attribute, const QString& value);

  enum class Align { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight };
  // Aligns the objects with the first one.
  void align(const QStringList& names, Align how);

  // A name unused in the whole template: the prefix and the first free number.
  QString uniqueName(const QString& prefix) const;
  static QString namePrefixOf(const QString& tag);
  // A number as the template writes it: at most four decimals, no trailing zeros.
  static QString number(double value);
  // Rounds to the grid (millimetres; <= 0: no grid).
  static double snap(double units, double gridMm);

  // The data sets the template's bands and objects name.
  QStringList dataSetsUsed() const;

  bool canUndo() const { return !undo_.isEmpty(); }
  bool canRedo() const { return !redo_.isEmpty(); }
  void undo();
  void redo();
  // Starts one undo step; every edit above calls it.
  void checkpoint();

 private:
  TemplateNode* pageNode();
  const TemplateNode* pageNode() const;
  QList<int> bandChildIndexes() const;  // children of the page, in print order
  TemplateNode& bandNode(int index);
  TemplateNode* objectNode(const QString& name, int* bandOut = nullptr);
  // Lays the bands one under the other from `from` on (gaps as the designer shows them).
  void restack(int from);

  ReportTemplate report_;
  struct Step {
    TemplateNode root;
    int revision;
  };
  QList<Step> undo_;
  QList<Step> redo_;
  int revision_ = 0;
  int nextRevision_ = 1;
  bool batching_ = false;
};
