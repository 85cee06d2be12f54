#pragma once
// The start page: tiles grouped by the office's services; a tile opens
// its module window as a tab, the picture of "Escritura" opens the imaging
// of the deed books.
#include <QColor>
#include <QList>

#include "core/frame/ModuleForms.h"

class QFrame;
class QScrollArea;

class Tsist_Principal_Chield : public TModuleForm {
  Q_OBJECT
 public:
  Tsist_Principal_Chield();

  void imgFirmaClick(QObject* sender);
  void Image2Click();
  void BtMouseEnter(QObject* sender);
  void BtMouseLeave(QObject* sender);
  void FormCreate();
  // The tile a picture or caption stands for.
  QFrame* tileOf(QObject* sender) const;
  // The module window class a tile opens; empty for none.
  static QString windowClassOf(const QString& tileName);

  QColor Bt_Active_Color;
  int Bt_Active_Border = 0;
  QScrollArea* ScrollBox1;
  QList<QFrame*> tiles;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QFrame* makeTile(QWidget* parent, const QString& name, const QString& caption, bool tall);
};
