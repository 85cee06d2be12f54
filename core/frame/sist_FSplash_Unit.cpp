/*
 * Builds the frameless, always-on-top start window with its logo, status line and close picture,
 * and redraws the status at once while the loading code keeps the thread busy.
 */
#include "core/frame/sist_FSplash_Unit.h"

#include "core/frame/Logo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "core/frame/AppState.h"
#include "core/ui/Panels.h"

Tsist_FSplash::Tsist_FSplash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("sist_FSplash"));
  setFixedSize(460, 260);
  SetPanelColor(this, QColor(0x34474B));
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  // 450 by 250 at an offset of 5 leaves an edge of 5 pixels in the window's dark colour on all
  // four sides.
  panel->setGeometry(5, 5, 450, 250);
  SetPanelColor(panel, Qt::white);
  auto* picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("Image1"));
  QPixmap pm(450, 170);
  pm.fill(Qt::white);
  {
    // The inner block ends the painter before setPixmap uses the pixmap.
    QPainter p(&pm);
    PaintLedranoLogo(p, QRect(60, 55, 60, 60), QRect(135, 50, 300, 70), QColor(0x34474B));
  }
  picture->setPixmap(pm);
  picture->setGeometry(0, 20, 450, 170);
  Label1 = new QLabel(QStringLiteral("Carregando variaveis ..."), panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(20, 205, 410, 24);
  QFont lf(QStringLiteral("Tahoma"));
  lf.setPixelSize(13);
  Label1->setFont(lf);
  btTopFechar = new TImage(QStringLiteral("btTopFechar"), panel);
  btTopFechar->setPixmap(CloseCrossPixmap(22, QColor(0x34474B)));
  btTopFechar->setGeometry(418, 6, 26, 26);
  btTopFechar->setCursor(Qt::PointingHandCursor);
  connect(btTopFechar, &TImage::clicked, this, &Tsist_FSplash::btTopFecharClick);
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// The caller is still loading and not back in the event loop, so repaint draws the text now and
// processEvents lets a click on btTopFechar through.
void Tsist_FSplash::setStatus(const QString& text) {
  Label1->setText(text);
  Label1->repaint();
  QCoreApplication::processEvents();
}

void Tsist_FSplash::btTopFecharClick() { RequestTerminate(); }
