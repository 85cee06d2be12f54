/*
 * Holds the points where the frame calls other subsystems: an empty login function, one update
 * record created on first use, and an imaging factory that starts out with a placeholder dialog.
 */
#include "core/frame/FrameSeams.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/frame/ModuleForms.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

std::function<void(Tsist_Principal&)> ShowLoginSeam;

UpdateSeams& UpdateSeam() {
  static UpdateSeams s;
  return s;
}

namespace {
// Stands in for the imaging window until its subsystem is built.
class PendingDigitalizacao : public TDigitalizacaoWindow {
 public:
  PendingDigitalizacao() {
    setObjectName(QStringLiteral("sist_Digitalizacao"));
    BuildPendingDialog(this, QStringLiteral("Digitalização"));
  }
};
}  // namespace

// The dialog has no parent, so the caller must dispose of it.
std::function<TDigitalizacaoWindow*()> DigitalizacaoFactory = [] { return new PendingDigitalizacao(); };
