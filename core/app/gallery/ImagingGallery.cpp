// The gallery's imaging pictures: the imaging window with a page set of a
// few pages, its settings dialog and the webcam window on the fake camera.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include "core/app/gallery/GalleryKit.h"
#include "core/ui/DialogScript.h"
#include "imaging/camera/FakeVideoBackend.h"
#include "imaging/camera/SyntheticFrames.h"
#include "imaging/camera/TVideoImage.h"
#include "imaging/windows/ImagingDocument.h"
#include "imaging/windows/sist_DigitalizacaoWebCam_Unit.h"
#include "imaging/windows/sist_Digitalizacao_Config_Unit.h"
#include "imaging/windows/sist_Digitalizacao_Unit.h"

namespace {
// A page of a deed: a heading and lines of text on white.
QImage demoPage(int n) {
  QImage img(850, 1100, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  QFont f = p.font();
  f.setPixelSize(34);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 60, 850, 60), Qt::AlignCenter, QStringLiteral("ESCRITURA PÚBLICA — FOLHA %1").arg(n));
  f.setPixelSize(18);
  f.setBold(false);
  p.setFont(f);
  for (int l = 0; l < 34; ++l)
    p.drawText(80, 180 + l * 26, QStringLiteral("Saibam quantos esta virem que, aos dias do mês, neste cartório, compareceram as partes…"));
  return img;
}

Gallery::Section imaging("45_digitalizacao", [] {
  using namespace Gallery;
  SetDefaultVideoBackend(FakeVideoBackend::Demo());
  {
    Tsist_Digitalizacao w;
    w.Arquivo.Tipo = TArquivo::PT;
    w.Arquivo.Tabela = QStringLiteral("tb_notas_escritura_docs");
    w.Arquivo.Matriz = QStringLiteral("tb_notas_escritura");
    w.Atualizar();
    w.resize(1200, 800);
    w.show();
    settle();
    save(w.grab().toImage(), QStringLiteral("digitalizacao_vazia"));
    // "Novo": the protocol question is answered with its default.
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) {
      auto* ok = d.findChild<QWidget*>(QStringLiteral("btConfirmar"));
      if (ok) DialogScript::click(ok);
      else dismiss(d);
    });
    try {
      w.SmartNew();
    } catch (const std::exception& e) {
      qWarning("imaging: %s", e.what());
    }
    if (w.SmartScanner()) {
      for (int i = 1; i <= 4; ++i) w.SmartScanner()->AddPicture(demoPage(i));
      w.SmartScanner()->JpegFiles();
    }
    w.Atualizar();
    for (int i = 0; i < 20; ++i) settle();
    save(w.grab().toImage(), QStringLiteral("digitalizacao_paginas"));
    pictureAndDismiss();
    if (w.SmartScanner()) {
      // Cancelled without a word, so the window can go.
      DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
        if (shown.kind == QLatin1String("question")) {
          DialogScript::sendKey(&d, Qt::Key_S, QStringLiteral("S"));
          return;
        }
        dismiss(d);
      });
      w.close();
      pictureAndDismiss();
    }
  }
  {
    Tsist_Digitalizacao_Config c;
    c.show();
    settle();
    save(c.grab().toImage(), QStringLiteral("digitalizacao_config"));
  }
  {
    Tsist_DigitalizacaoWebCam cam;
    cam.setWindowState(Qt::WindowNoState);
    cam.resize(1000, 700);
    cam.show();
    // A larger size of the demo camera; its frames come while the loop waits.
    const int vga = cam.cbResolucoes->findText(QStringLiteral("640*480  (YUY2)"));
    if (vga >= 0) {
      cam.cbResolucoes->setCurrentIndex(vga);
      emit cam.cbResolucoes->activated(vga);
    }
    for (int i = 0; i < 60 && (cam.FImage.isNull() || cam.FImage.width() != 640); ++i) {
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    }
    settle();
    save(cam.grab().toImage(), QStringLiteral("digitalizacao_webcam"));
    cam.close();
  }
  SetDefaultVideoBackend(nullptr);
});
}  // namespace
