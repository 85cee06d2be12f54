#pragma once
// The program's one look: Fusion with the office palette, a small style sheet
// for the stock pieces (grid headers, scroll bars, tabs, date edits, flat
// buttons), "*" in every password field, and Qt's own texts in Portuguese.
#include <QColor>
#include <QLocale>
#include <QProxyStyle>
#include <QString>

class QApplication;
class QCoreApplication;

class LedranoStyle : public QProxyStyle {
  Q_OBJECT
 public:
  LedranoStyle();
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};

QPalette LedranoPalette();
QString LedranoStyleSheet();

// pt_BR: the default locale and Qt's translations of its standard dialogs,
// menus and buttons. False when the translation files are not there.
bool InstallPortuguese(QCoreApplication& app);
// Style, palette, style sheet and Portuguese, once at start-up.
void InstallLedranoLook(QApplication& app);
// Substitutes for the desktop fonts the windows name (part of the look).
void InstallFontSubstitutes();

// WCAG 2 contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
// The text colour that reads best on a background: white, or black when
// white does not reach the 4.5 : 1 of normal text and black does better.
QColor ReadableTextOn(const QColor& background);
