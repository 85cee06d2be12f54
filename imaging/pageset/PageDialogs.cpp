/*
 * Asks for a page number in a small modal box and shows one page full screen on black. The viewer
 * keeps its own QImage and works out the page's size and place afresh at each paint.
 */
#include "imaging/pageset/PageDialogs.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/ui/ModalDimmed.h"

std::optional<QString> AskPageNumber(QWidget* parent) {
  QDialog box(parent);
  box.setObjectName(QStringLiteral("InputBox"));
  box.setWindowTitle(QString());
  auto* layout = new QVBoxLayout(&box);
  auto* edit = new QLineEdit(&box);
  edit->setObjectName(QStringLiteral("EditValor"));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  edit->setFocus();
  if (ShowModalDimmed(&box) != QDialog::Accepted) return std::nullopt;
  // The text is not checked here: OK on an empty field gives an empty string, which differs from
  // the nullopt of a cancel.
  return edit->text();
}

TPageViewer::TPageViewer(const QImage& page, QWidget* parent) : QDialog(parent), page_(page) {
  setObjectName(QStringLiteral("TPageViewer"));
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowState(Qt::WindowFullScreen);
}

void TPageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (page_.isNull()) return;
  // The largest size that fits whole: a 1000×1400 page on a 1920×1080 screen becomes 771×1080,
  // with its left edge at 574.
  const QSize s = page_.size().scaled(size(), Qt::KeepAspectRatio);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), page_);
}
