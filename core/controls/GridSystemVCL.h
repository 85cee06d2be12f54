#pragma once
// The twelve-column responsive grid: a scrolling container of rows stacked
// from the top; in each row the columns flow left to right and wrap, each
// taking the twelfths its row's width class gives it.
#include <QScrollArea>
#include <QWidget>

#include "core/controls/GridSystemVCL_Types.h"

class TGSVCLRow;

class TGSVCLContainer : public QScrollArea {
  Q_OBJECT
 public:
  explicit TGSVCLContainer(QWidget* parent = nullptr);
  TScreenType GetScreenType() const { return ScreenTypeOf(width()); }
  // The widget rows are added to (stacked from the top).
  QWidget* content() const { return content_; }
  void addRow(TGSVCLRow* row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* content_;
};

class TGSVCLRow : public QWidget {
  Q_OBJECT
 public:
  explicit TGSVCLRow(QWidget* parent = nullptr);
  TScreenType GetScreenType() const { return ScreenTypeOf(width()); }
  int GetMinHeight() const { return FMinHeight; }
  void SetMinHeight(int h) { FMinHeight = h; }
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool on) { FAutoHeight = on; }
  // Re-measures the columns and lays them out; used on every resize.
  void Relayout();
  // Whether the row sits in a container (only then columns take their share).
  bool inContainer() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int FMinHeight = 50;
  bool FAutoHeight = false;
};

class TGSVCLCol : public QWidget {
  Q_OBJECT
 public:
  explicit TGSVCLCol(QWidget* parent = nullptr);
  const TColumnsDictionary& GetColumns() const { return FColumns; }
  void SetColumns(const TColumnsDictionary& c);
  void SetColumn(TScreenType t, GSVCLColumnWidth span);
  void RemoveColumn(TScreenType t);
  // Applies the width the parent row gives; nothing outside a row in a container.
  void Measure();
  // Side margins taken off the share.
  void setSideMargins(int left, int right);

 private:
  TColumnsDictionary FColumns;
  int marginLeft_ = 0;
  int marginRight_ = 0;
};
