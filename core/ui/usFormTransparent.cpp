#include "core/ui/usFormTransparent.h"

#include <QDialog>
#include <QEventLoop>

#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/ModalDimmed.h"

namespace {
TsFormTransparente* g_instance = nullptr;
}

TsFormTransparente::TsFormTransparente() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("sFormTransparente"));
  setWindowTitle(QStringLiteral("sFormTransparente"));
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  setWindowOpacity(160.0 / 255.0);
  setFont(QFont(QStringLiteral("Tahoma")));
  FormCreate();
}

void TsFormTransparente::FormCreate() {
  setGeometry(DimmedModal::workArea());
  // Clicks on the overlay do nothing.
  setEnabled(false);
}

TsFormTransparente* TsFormTransparente::GetInstance() {
  if (!g_instance) g_instance = new TsFormTransparente();
  return g_instance;
}

void TsFormTransparente::FreeInstance() {
  delete g_instance;
  g_instance = nullptr;
}

bool TsFormTransparente::HasInstance() { return g_instance != nullptr; }

QList<QDialog*> TsFormTransparente::stack() const {
  QList<QDialog*> out;
  for (const auto& f : forms_) out << f.data();
  return out;
}

int TsFormTransparente::FormShowModal(QDialog* AForm) {
  if (!forms_.isEmpty() && forms_.last() == AForm) return 0;
  for (const auto& f : forms_)
    if (f) f->hide();
  forms_.append(AForm);
  show();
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
  hide();
  while (!forms_.isEmpty() && !forms_.last()) forms_.removeLast();
  if (forms_.isEmpty()) return;
  show();
  forms_.last()->show();
  BringToFront(forms_.last());
}
