#pragma once
// The grid print dialog: a title and a filter line, then the HTML page or
// the semicolon-separated file of what the grid shows.
#include <QDialog>
#include <QPointer>

#include "core/grid/GridPrint.h"

class IniFile;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBGrid;

class Tsist_Controles_DBGrid_Print : public QDialog {
  Q_OBJECT
 public:
  // ini: the settings file of the font; null takes the data module's config.ini.
  explicit Tsist_Controles_DBGrid_Print(QWidget* parent = nullptr, IniFile* ini = nullptr);

  QPointer<TDBGrid> DBGrid;

  void FormCreate();
  void BitBtn2Click();
  void BitBtn1Click();
  void BitBtn3Click();

  // The path of the last file written (empty before the first).
  const QString& lastFile() const { return lastFile_; }

 private:
  void generate(bool htmlPage);
  IniFile* ini_;
  int color_ = -1;
  QString lastFile_;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QTabWidget* PageControl1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
};
