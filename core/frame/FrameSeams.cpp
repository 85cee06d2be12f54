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

std::function<void(const QString&)> ProtocolBookSeam = [](const QString&) { ShowMessageBox(ModulePendingText()); };

namespace {
// Stands in for the imaging window until its subsystem is built.
class PendingDigitalizacao : public TDigitalizacaoWindow {
 public:
  PendingDigitalizacao() {
    setObjectName(QStringLiteral("sist_Digitalizacao"));
    setWindowTitle(QStringLiteral("Digitalização"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetPanelColor(this, QColor(0xFEFEFE));
    setFixedSize(420, 180);
    setProperty("scriptText", ModulePendingText());
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 20);
    TImage* close = nullptr;
    lay->addWidget(MakeTitlePanel(this, QStringLiteral("    Digitalização"), &close));
    auto* text = new QLabel(ModulePendingText(), this);
    text->setAlignment(Qt::AlignCenter);
    lay->addWidget(text, 1);
    connect(close, &TImage::clicked, this, &QDialog::reject);
  }
};
}  // namespace

std::function<TDigitalizacaoWindow*()> DigitalizacaoFactory = [] { return new PendingDigitalizacao(); };
