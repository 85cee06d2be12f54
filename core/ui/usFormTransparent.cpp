/*
 * Shows dialogs one at a time above a shade that covers the main window or, without one, the work
 * area of the screen. FormShowModal puts a dialog on the stack forms_, hides those below, has
 * cover() lay the shade and waits in its own event loop. When that wait ends, the entry comes off
 * and FromRefresh brings the dialog below back, or leaves the shade hidden once the stack is
 * empty. The callers share one instance, made on first use by GetInstance.
 */
#include "core/ui/usFormTransparent.h"

#include <QDialog>
#include <QEventLoop>
#include <QPainter>

#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/ModalDimmed.h"

namespace {
// Guarded: over the main window the overlay is its child and goes with it.
QPointer<TsFormTransparente> g_instance;
}

TsFormTransparente::TsFormTransparente() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("sFormTransparente"));
  setWindowTitle(QStringLiteral("sFormTransparente"));
  setFont(QFont(QStringLiteral("Tahoma")));
  FormCreate();
}

void TsFormTransparente::FormCreate() {
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(DimmedModal::workArea());
  // Clicks on the overlay do nothing.
  setEnabled(false);
}

void TsFormTransparente::cover() {
  // A visible shade keeps its picture and size, which is why FromRefresh hides it before calling
  // here.
  if (isVisible()) return;
  QWidget* host = DimmedModal::shownHost();
  if (host) {
    // A window over the screen would paint solid black without a
    // compositing manager.
    if (parentWidget() != host) setParent(host, Qt::Widget);
    // The shade is still hidden at this point, so the picture shows the host without it;
    // paintEvent draws from this copy.
    below_ = host->grab();
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(host->rect());
  } else {
    if (parentWidget() || !isWindow()) setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    below_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(DimmedModal::workArea());
  }
  setEnabled(false);
  show();
  raise();
}

void TsFormTransparente::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DimmedModal::paintShade(p, rect(), below_);
}

TsFormTransparente* TsFormTransparente::GetInstance() {
  if (!g_instance) g_instance = new TsFormTransparente();
  return g_instance;
}

void TsFormTransparente::FreeInstance() {
  delete g_instance.data();
  g_instance = nullptr;
}

bool TsFormTransparente::HasInstance() { return !g_instance.isNull(); }

QList<QDialog*> TsFormTransparente::stack() const {
  QList<QDialog*> out;
  for (const auto& f : forms_) out << f.data();
  return out;
}

int TsFormTransparente::FormShowModal(QDialog* AForm) {
  // A second call for the dialog already on top must not start a nested loop for it.
  if (!forms_.isEmpty() && forms_.last() == AForm) return 0;
  for (const auto& f : forms_)
    if (f) f->hide();
  forms_.append(AForm);
  cover();
  // The destructor runs on every way out, exceptions included, and after the result has been read.
  // Nested calls end in reverse order, so the last entry belongs to this call.
  struct Pop {
    TsFormTransparente* self;
    ~Pop() {
      if (!self->forms_.isEmpty()) self->forms_.removeLast();
      self->FromRefresh();
    }
  } pop{this};
  // A loop of our own, not exec(): hiding a dialog ends its exec() loop, and
  // the dialogs below the top one are hidden until it closes.
  auto loop = [AForm] {
    // The dialog may be destroyed while the loop runs. The guarded pointer then turns null, the
    // destroyed signal ends the loop and the answer is 0.
    QPointer<QDialog> form(AForm);
    form->setResult(0);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop events;
    QObject::connect(form, &QDialog::finished, &events, &QEventLoop::quit);
    QObject::connect(form, &QObject::destroyed, &events, &QEventLoop::quit);
    form->show();
    BringToFront(form);
    events.exec(QEventLoop::DialogExec);
    return form ? form->result() : 0;
  };
  if (DialogScript::active() && DialogScript::modalLoop()) return DialogScript::runModal(*AForm, loop);
  // Without a modal loop the script works on the shown dialog directly, and the result is read as
  // soon as it returns.
  if (DialogScript::active()) {
    AForm->setResult(0);
    AForm->show();
    DialogScript::run(*AForm);
    AForm->hide();
    return AForm->result();
  }
  return loop();
}

void TsFormTransparente::FormDelete(QDialog* AForm) {
  for (qsizetype i = 0; i < forms_.size(); ++i) {
    if (forms_[i] == AForm) {
      forms_.removeAt(i);
      break;
    }
  }
  FromRefresh();
}

void TsFormTransparente::FromRefresh() {
  // Hiding first makes cover() take a new picture. Destroyed dialogs at the top are then dropped,
  // so last() below is a live one.
  hide();
  while (!forms_.isEmpty() && !forms_.last()) forms_.removeLast();
  if (forms_.isEmpty()) return;
  cover();
  forms_.last()->show();
  BringToFront(forms_.last());
}
