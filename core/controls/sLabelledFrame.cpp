/*
 * Builds the shared shell of the labelled inputs and keeps its colours in step with focus, pointer
 * and validation. The constructor lays out title, body and bottom strip; a subclass then creates
 * its widget and passes it to setInput, after which that widget's focus and pointer events arrive
 * through eventFilter. Focus changes go through the virtual focusEntered and focusLeft, and here
 * both end in UpdateLine, which picks the underline colour.
 */
#include "core/controls/sLabelledFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

TsLabelledFrame::TsLabelledFrame(QWidget* parent) : QFrame(parent) {
  resize(320, 54);
  QFont f(QStringLiteral("Roboto Condensed"));
  f.setPixelSize(13);
  setFont(f);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  lbTitle = new QLabel(QStringLiteral("Titulo"), this);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  lbTitle->setFixedHeight(15);
  lbTitle->setAutoFillBackground(true);
  setTitleColor(colorTitle());
  v->addWidget(lbTitle);

  pnBody = new QFrame(this);
  pnBody->setObjectName(QStringLiteral("pnBody"));
  pnBody->setAutoFillBackground(true);
  auto* b = new QHBoxLayout(pnBody);
  b->setContentsMargins(2, 2, 2, 2);
  b->setSpacing(0);
  v->addWidget(pnBody, 1);

  pnButtom = new QFrame(this);
  pnButtom->setObjectName(QStringLiteral("pnButtom"));
  // The fixed 17 holds the 2 of the line and 15 for a feedback label, so showing a label does not
  // move the body. At the initial height of 54, title and strip leave 22 for the body, 18 inside
  // its margins.
  pnButtom->setFixedHeight(17);
  auto* bv = new QVBoxLayout(pnButtom);
  bv->setContentsMargins(0, 0, 0, 0);
  bv->setSpacing(0);
  pnLine = new QFrame(pnButtom);
  pnLine->setObjectName(QStringLiteral("pnLine"));
  pnLine->setFixedHeight(2);
  pnLine->setAutoFillBackground(true);
  bv->addWidget(pnLine);
  lbFeedbackValid = new QLabel(pnButtom);
  lbFeedbackValid->setObjectName(QStringLiteral("lbFeedbackValid"));
  lbFeedbackInvalid = new QLabel(pnButtom);
  lbFeedbackInvalid->setObjectName(QStringLiteral("lbFeedbackInvalid"));
  QPalette pv = lbFeedbackValid->palette();
  pv.setColor(QPalette::WindowText, QColor(0x28, 0xA7, 0x45));
  lbFeedbackValid->setPalette(pv);
  QPalette pi = lbFeedbackInvalid->palette();
  pi.setColor(QPalette::WindowText, Qt::red);
  lbFeedbackInvalid->setPalette(pi);
  bv->addWidget(lbFeedbackValid);
  bv->addWidget(lbFeedbackInvalid);
  lbFeedbackValid->hide();
  lbFeedbackInvalid->hide();
  v->addWidget(pnButtom);
  // Has to come last, since it writes to both feedback labels and the line.
  UpdateLine();
}

void TsLabelledFrame::setInput(QWidget* input) {
  input_ = input;
  input->setObjectName(QStringLiteral("edValue"));
  QFont f = input->font();
  f.setPixelSize(16);
  input->setFont(f);
  pnBody->layout()->addWidget(input);
  input->installEventFilter(this);
}

void TsLabelledFrame::setTitleColor(const QColor& c) {
  QPalette p = lbTitle->palette();
  p.setColor(QPalette::WindowText, c);
  lbTitle->setPalette(p);
}

QColor TsLabelledFrame::lineColor() const { return pnLine->palette().color(QPalette::Window); }

void TsLabelledFrame::SetValid(bool valid) {
  FCheck = true;
  FValid = valid;
  UpdateLine();
}

// The flags are reset before focusLeft because UpdateLine reads them. The call is virtual, so a
// subclass's own leave handling runs too.
void TsLabelledFrame::Reload() {
  FValid = true;
  FCheck = false;
  focusLeft();
}

// After SetValid the verdict outranks the focus: the line keeps the valid or invalid colour while
// focus comes and goes, until FCheck is cleared.
void TsLabelledFrame::UpdateLine() {
  QColor c;
  if (FCheck) {
    lbFeedbackValid->setVisible(FValid);
    lbFeedbackInvalid->setVisible(!FValid);
    c = FValid ? colorValid() : colorInvalid();
  } else {
    lbFeedbackValid->hide();
    lbFeedbackInvalid->hide();
    c = (input_ && input_->hasFocus()) ? colorFocus() : colorIdle();
  }
  QPalette p = pnLine->palette();
  p.setColor(QPalette::Window, c);
  pnLine->setPalette(p);
}

void TsLabelledFrame::focusEntered() {
  // Brings the title back after a subclass has blended it into the background, as TsEditCurrency
  // does for an empty field.
  setTitleColor(colorTitle());
  UpdateLine();
}

void TsLabelledFrame::focusLeft() { UpdateLine(); }

bool TsLabelledFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_) {
    switch (event->type()) {
      case QEvent::FocusIn: focusEntered(); break;
      case QEvent::FocusOut: focusLeft(); break;
      case QEvent::Enter: setBodyHover(true); break;
      case QEvent::Leave: setBodyHover(false); break;
      default: break;
    }
  }
  // Events are only observed here, so the input still handles them itself.
  return QFrame::eventFilter(watched, event);
}

void TsLabelledFrame::setBodyHover(bool on) {
  QPalette p = pnBody->palette();
  p.setColor(QPalette::Window, on ? colorHover() : palette().color(QPalette::Window));
  pnBody->setPalette(p);
}

void TsLabelledFrame::enterEvent(QEnterEvent* e) {
  setBodyHover(true);
  QFrame::enterEvent(e);
}

void TsLabelledFrame::leaveEvent(QEvent* e) {
  setBodyHover(false);
  QFrame::leaveEvent(e);
}
