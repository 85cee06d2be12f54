/*
 * Gives the application its look and supplies colour helpers. InstallLedranoLook is the start-up
 * entry: it registers font substitutes, then sets font, style, palette, style sheet and
 * translations in that order. Palette and style sheet share several colours, which the second
 * holds as literal text. Apart from that, ContrastRatio and ReadableTextOn work out WCAG contrast
 * from the two luminance helpers and depend on no application state.
 */
#include "core/ui/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>
#include <cmath>

namespace {
// These three shades also stand as literals in LedranoStyleSheet (#34474B, #496369, #0080FF), so a
// change here has to be repeated there. The constructor ignores the alpha byte, so six digits give
// an opaque colour.
const QColor kDark(0x34474B);
const QColor kStrip(0x496369);
const QColor kConfirm(0x0080FF);

// Undoes the sRGB curve so that the channels can be added up as light, with a straight piece near
// black. 0 gives 0, 128 about 0.216 and 255 gives 1.
double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so the result runs from 0 for black to 1 for white.
double luminance(const QColor& c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
}  // namespace

LedranoStyle::LedranoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int LedranoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  if (hint == SH_LineEdit_PasswordCharacter) return '*';
  // With no delay a typed character is masked at once instead of showing briefly.
  if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPalette LedranoPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xFEFEFE));
  p.setColor(QPalette::WindowText, QColor(0x202A2C));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xF8F8F8));
  p.setColor(QPalette::Text, QColor(0x202A2C));
  p.setColor(QPalette::Button, QColor(0xE3E3E3));
  p.setColor(QPalette::ButtonText, kDark);
  p.setColor(QPalette::Highlight, kStrip);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, kDark);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Link, kConfirm);
  p.setColor(QPalette::PlaceholderText, QColor(0x7A8A8D));
  // The calls above name no group and so fill the active, inactive and disabled groups alike.
  // These disabled colours have to come after them, or they would be overwritten.
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, QColor(0x9AA5A7));
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF2F2F2));
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0xEEEEEE));
  return p;
}

// The date, spin, combo and line edits trade padding for their focus border: 1px border with 1px
// 3px padding, and 2px border with 0px 2px padding, both come to 2px by 4px, so the text does not
// shift when focus arrives. Changing one of the two rules means changing the other. Where two
// rules weigh the same the later one wins, so their order counts.
QString LedranoStyleSheet() {
  // Only stock widgets: the program's panels and labels take their colours
  // from their palettes and must not be touched here.
  return QStringLiteral(R"(
QHeaderView::section {
  background: #E9EDEE; color: #34474B; border: none;
  border-right: 1px solid #D3DADB; border-bottom: 1px solid #C5CED0;
  padding: 3px 6px; font-weight: bold;
}
QHeaderView::section:hover { background: #DCE3E5; }
QTableView, QTreeView, QListView { gridline-color: #E3E3E3; selection-background-color: #496369; selection-color: #FFFFFF; }
QTableCornerButton::section { background: #E9EDEE; border: none; }
QScrollBar:vertical { background: #F0F2F2; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #F0F2F2; height: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #B9C4C6; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background: #B9C4C6; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background: #496369; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QTabWidget::pane { border: 1px solid #D3DADB; top: -1px; background: #FEFEFE; }
QTabBar::tab { background: #E9EDEE; color: #34474B; padding: 6px 14px; border: 1px solid #D3DADB; border-bottom: none; margin-right: 2px; }
QTabBar::tab:selected { background: #FEFEFE; color: #202A2C; border-top: 2px solid #FF8000; }
QTabBar::tab:hover:!selected { background: #DCE3E5; }
QTabBar::tab:disabled { color: #9AA5A7; }
QDateEdit, QTimeEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox, QComboBox, QLineEdit {
  border: 1px solid #B9C4C6; border-radius: 2px; padding: 1px 3px;
  selection-background-color: #496369; selection-color: #FFFFFF;
}
QPlainTextEdit, QTextEdit { border: 1px solid #B9C4C6; border-radius: 2px; }
QTableView, QTreeView, QListView { border: 1px solid #C5CED0; }
QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QLineEdit:focus {
  border: 2px solid #0080FF; padding: 0px 2px;
}
QPlainTextEdit:focus, QTextEdit:focus, QTableView:focus, QTreeView:focus, QListView:focus { border: 2px solid #0080FF; }
QDateEdit::drop-down, QDateTimeEdit::drop-down, QComboBox::drop-down { border: none; width: 20px; }
QDateEdit::down-arrow, QDateTimeEdit::down-arrow, QComboBox::down-arrow, QSpinBox::down-arrow, QDoubleSpinBox::down-arrow, QTimeEdit::down-arrow {
  image: url(:/icons/symbolic/pan-down.svg); width: 9px; height: 6px;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow, QTimeEdit::up-arrow, QDateEdit::up-arrow, QDateTimeEdit::up-arrow {
  image: url(:/icons/symbolic/pan-up.svg); width: 9px; height: 6px;
}
QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled, QSpinBox::down-arrow:disabled, QSpinBox::up-arrow:disabled { image: none; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QTimeEdit::up-button, QDateEdit::up-button, QDateTimeEdit::up-button,
QSpinBox::down-button, QDoubleSpinBox::down-button, QTimeEdit::down-button, QDateEdit::down-button, QDateTimeEdit::down-button {
  border: none; width: 16px;
}
QCheckBox:disabled, QRadioButton:disabled { color: #9AA5A7; }
QPushButton {
  background: #E3E3E3; color: #34474B; border: 1px solid #C5CED0; border-radius: 2px; padding: 3px 8px; font-weight: bold;
}
QPushButton:hover { background: #496369; color: #FFFFFF; border-color: #496369; }
QPushButton:pressed { background: #34474B; color: #FFFFFF; }
QPushButton:flat { background: #E3E3E3; border: 1px solid #C5CED0; }
QPushButton:flat:hover { background: #496369; color: #FFFFFF; }
QPushButton:disabled { background: #EEEEEE; color: #9AA5A7; border-color: #DDDDDD; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: #34474B; }
QCalendarWidget QToolButton { color: #FFFFFF; background: transparent; font-weight: bold; padding: 2px 6px; }
QCalendarWidget QToolButton:hover { background: #496369; }
QCalendarWidget QAbstractItemView { selection-background-color: #496369; selection-color: #FFFFFF; }
QMenu { background: #FFFFFF; color: #202A2C; border: 1px solid #C5CED0; }
QMenu::item { padding: 5px 24px 5px 22px; }
QMenu::item:selected { background: #496369; color: #FFFFFF; }
QMenu::item:disabled { color: #9AA5A7; }
QToolTip { background: #34474B; color: #FFFFFF; border: none; padding: 3px; }
)");
}

bool InstallPortuguese(QCoreApplication& app) {
  const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  // Takes effect even when no translation is found, and reaches locales default-constructed from
  // here on.
  QLocale::setDefault(pt);
  QStringList dirs{QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("/usr/share/qt6/translations")};
  bool loaded = false;
  // Each catalogue is looked for in the directories in order. The break leaves only the inner
  // loop, so the first hit ends the search for that catalogue and the next one is still tried.
  for (const QString& base : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
    for (const QString& dir : dirs) {
      // The application owns the translator, which has to live as long as it is installed. One
      // that loaded nothing is deleted at once.
      auto* t = new QTranslator(&app);
      if (t->load(pt, base, QStringLiteral("_"), dir)) {
        QCoreApplication::installTranslator(t);
        loaded = true;
        break;
      }
      delete t;
    }
  }
  return loaded;
}

// The substitution table belongs to the whole process and is filled before InstallLedranoLook sets
// Segoe UI as the application font.
void InstallFontSubstitutes() {
  // The windows name the fonts of the office's desktops; where they are not
  // installed the nearest metric match keeps fixed-size boxes from clipping.
  QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
  QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
}

void InstallLedranoLook(QApplication& app) {
  InstallFontSubstitutes();
  // The windows were laid out for the desktop's 9-point interface font.
  QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
  QApplication::setStyle(new LedranoStyle);
  // Switching the style puts the palette back to default colours, so the palette must be set after
  // it.
  QApplication::setPalette(LedranoPalette());
  app.setStyleSheet(LedranoStyleSheet());
  // The result is dropped: without translation files the program still starts, with Qt's own texts
  // untranslated.
  InstallPortuguese(app);
}

// The order of the arguments does not matter, as the lighter colour is put on top. The 0.05 keeps
// the divisor above zero: white against black gives 1.05 / 0.05 = 21, and equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

QColor ReadableTextOn(const QColor& background) {
  const double white = ContrastRatio(Qt::white, background);
  const double black = ContrastRatio(Qt::black, background);
  // On orange #FF8000 white reaches about 2.5 and black about 8.3, so black is chosen. Once white
  // reaches 4.5 it is kept even if black would score higher.
  return white >= 4.5 || white >= black ? QColor(Qt::white) : QColor(Qt::black);
}
