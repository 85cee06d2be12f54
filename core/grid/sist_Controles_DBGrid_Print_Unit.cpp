/*
 * Collects a title, a filter text and a font, then turns the grid's dataset into an HTML page or a
 * CSV file and opens it. The constructor builds the widgets and ends with FormCreate, which loads
 * the stored font into the sample box Edit3. That box's font is the working state: the font button
 * changes and stores it, and the page is generated from it. Both output buttons go through
 * generate, so DBGrid must be set before they have an effect.
 */
#include "core/grid/sist_Controles_DBGrid_Print_Unit.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/ModalDialog.h"
#include "core/dataset/TDBGrid.h"
#include "core/kernel/UiHooks.h"

namespace {
QLineEdit* upperCaseEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setFixedWidth(417);
  // textEdited fires only for the user's typing, so the setText below does not call this again;
  // text set by the program is not put in capitals.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    // setText moves the cursor to the end, so without restoring it, typing in the middle of a word
    // would jump away.
    const int pos = e->cursorPosition();
    e->setText(t.toUpper());
    e->setCursorPosition(pos);
  });
  return e;
}
}  // namespace

Tsist_Controles_DBGrid_Print::Tsist_Controles_DBGrid_Print(QWidget* parent, IniFile* ini)
    : QDialog(parent), ini_(ini ? ini : (sist_DModule ? sist_DModule->ConfigIni.get() : nullptr)) {
  setObjectName(QStringLiteral("sist_Controles_DBGrid_Print"));
  setWindowTitle(QStringLiteral("sist_Controles_DBGrid_Print"));
  setFixedSize(493, 260);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);

  auto* top = new QVBoxLayout(this);
  auto* l1 = new QLabel(QStringLiteral("Titulo do Relatorio"), this);
  Edit1 = upperCaseEdit(this, "Edit1");
  auto* l2 = new QLabel(QStringLiteral("Critério do Filtro"), this);
  Edit2 = upperCaseEdit(this, "Edit2");
  top->addWidget(l1);
  top->addWidget(Edit1);
  top->addWidget(l2);
  top->addWidget(Edit2);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto* html = new QWidget;
  html->setObjectName(QStringLiteral("TabSheet1"));
  auto* hl = new QGridLayout(html);
  hl->addWidget(new QLabel(QStringLiteral("Fonte"), html), 0, 0);
  Edit3 = new QLineEdit(QStringLiteral("Aa"), html);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  Edit3->setReadOnly(true);
  hl->addWidget(Edit3, 1, 0);
  BitBtn2 = new QPushButton(QStringLiteral("Configurar Fonte"), html);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  hl->addWidget(BitBtn2, 1, 1);
  BitBtn1 = new QPushButton(QStringLiteral("Gerar Arquivo"), html);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  hl->addWidget(BitBtn1, 1, 2);
  PageControl1->addTab(html, QStringLiteral("Html"));
  auto* excel = new QWidget;
  excel->setObjectName(QStringLiteral("TabSheet2"));
  auto* el = new QGridLayout(excel);
  BitBtn3 = new QPushButton(QStringLiteral("Gerar Arquivo"), excel);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  el->addWidget(BitBtn3, 0, 0);
  PageControl1->addTab(excel, QStringLiteral("Excel"));
  top->addWidget(PageControl1);

  connect(BitBtn1, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Print::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Print::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Print::BitBtn3Click);
  // Must come last, since it uses Edit3 and PageControl1.
  FormCreate();
}

void Tsist_Controles_DBGrid_Print::FormCreate() {
  // Without a settings file the struct's defaults apply: ARIAL, 11 points, no styles.
  GridPrint::Font pf;
  if (ini_) pf = GridPrint::readFont(*ini_);
  QFont f(pf.name);
  // Qt accepts only point sizes above zero, so a stored 0 or -4 becomes 11.
  f.setPointSize(pf.size > 0 ? pf.size : 11);
  f.setBold(pf.bold);
  f.setItalic(pf.italic);
  f.setUnderline(pf.underline);
  // The sample does not show the colour; it is kept only so that storing a new font writes the
  // same value back.
  color_ = pf.color;
  Edit3->setFont(f);
  PageControl1->setCurrentIndex(0);
}

void Tsist_Controles_DBGrid_Print::BitBtn2Click() {
  QFontDialog dialog(Edit3->font(), this);
  dialog.setObjectName(QStringLiteral("FontDialog1"));
  ModalDialog::run(dialog);
  // Confirmed or not, the sample takes what the dialog shows.
  const QFont f = dialog.currentFont();
  Edit3->setFont(f);
  // Without a settings file the new font still serves this dialog's pages, but is gone once it
  // closes.
  if (!ini_) return;
  GridPrint::Font pf;
  pf.name = f.family();
  pf.size = f.pointSize();
  pf.color = color_;
  pf.bold = f.bold();
  pf.italic = f.italic();
  pf.underline = f.underline();
  GridPrint::writeFont(*ini_, pf);
}

void Tsist_Controles_DBGrid_Print::BitBtn1Click() { generate(true); }
void Tsist_Controles_DBGrid_Print::BitBtn3Click() { generate(false); }

void Tsist_Controles_DBGrid_Print::generate(bool htmlPage) {
  if (!DBGrid || !DBGrid->dataSet()) return;
  try {
    TClientDataSet& ds = *DBGrid->dataSet();
    // The lines are complete before the folder or file is touched, so an error while reading
    // records leaves an earlier output file as it was. The walk moves the grid's own dataset, not
    // a copy.
    const QStringList lines =
        htmlPage ? GridPrint::htmlLines(DBGrid->columns(), ds, Edit1->text(), Edit2->text(), Edit3->font().family(),
                                        Edit3->font().pointSize(), QDateTime::currentDateTime())
                 : GridPrint::csvLines(DBGrid->columns(), ds, Edit1->text(), Edit2->text());
    // Assigned only after a successful write; on an exception the path of the previous file
    // remains.
    lastFile_ = GridPrint::writeFile(GridPrint::outputFolder(),
                                     htmlPage ? QStringLiteral("PrintHTML.htm") : QStringLiteral("PrintExcel.csv"), lines);
    GridPrint::openFile(lastFile_);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}
