/*
 * Takes a photo from a camera and a fingerprint template per hand, and writes them to a card's
 * record. EditarFotoBio opens the stored templates with the office key, fills the window, runs it
 * modally and writes back when Resultado is 1. Inside the window, FotoClick starts and stops the
 * camera, the frames_ timer draws the picture through DesenharQuadro into FotoAtual, and Enrolar
 * works on one hand's template. FotoAtual, Esquerda and Direita are the shared working state. The
 * camera and the fingerprint reader come from seams that may give none, and then no picture or
 * template is taken.
 */
#include "notes/autografo/Notas_Autografo_FotoBio_Unit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

namespace {
IniFile* ini() { return sist_DModule ? sist_DModule->ConfigIni.get() : nullptr; }

QPixmap hand(const QColor& c) { return Icons::render(QStringLiteral(":/icons/symbolic/emblem-default.svg"), QSize(48, 48), c); }

// Builds one hand's panel with both marks side by side; AtualizarIndicadores later shows just one
// of them. The image names are the panel name plus a suffix, so "ImgEsquerda" gives
// "ImgEsquerdaVermelha" and "ImgEsquerdaVerde", the names of the members they are stored in.
QFrame* handPanel(const QString& name, const QString& caption, TImage** red, TImage** green, QWidget* parent) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  auto* l = new QVBoxLayout(p);
  auto* t = new QLabel(caption, p);
  t->setAlignment(Qt::AlignCenter);
  l->addWidget(t);
  auto* row = new QHBoxLayout;
  *red = new TImage(name + QStringLiteral("Vermelha"), p);
  (*red)->setPixmap(hand(QColor(0xBB, 0x3B, 0x3B)));
  *green = new TImage(name + QStringLiteral("Verde"), p);
  (*green)->setPixmap(hand(QColor(0x2E, 0x9E, 0x40)));
  row->addWidget(*red);
  row->addWidget(*green);
  l->addLayout(row);
  return p;
}
}  // namespace

TNotas_Autografo_FotoBio::TNotas_Autografo_FotoBio(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Notas_Autografo_FotoBio"));
  FramelessDialogOptions o;
  o.extraFlags = Qt::WindowStaysOnTopHint;
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Autografo [ Foto e Biometria ]"), &form_ImgClose, o);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(10, 10, 10, 10);
  pnFoto = new QFrame(this);
  pnFoto->setObjectName(QStringLiteral("pnFoto"));
  pnFoto->setFixedSize(206, 208);
  auto* fl = new QVBoxLayout(pnFoto);
  fl->setContentsMargins(4, 4, 4, 4);
  ImgFoto = new QLabel(pnFoto);
  ImgFoto->setObjectName(QStringLiteral("ImgFoto"));
  ImgFoto->setFixedSize(Foto::kLargura, Foto::kAltura);
  ImgFoto->setCursor(Qt::PointingHandCursor);
  fl->addWidget(ImgFoto);
  grid->addWidget(pnFoto, 0, 0, 2, 1);
  cbDispositivo = new QComboBox(this);
  cbDispositivo->setObjectName(QStringLiteral("cbDispositivo"));
  cbResolucao = new QComboBox(this);
  cbResolucao->setObjectName(QStringLiteral("cbResolucao"));
  cbDispositivo->hide();
  cbResolucao->hide();
  grid->addWidget(cbDispositivo, 2, 0);
  grid->addWidget(cbResolucao, 3, 0);
  pnMaoEsquerda = handPanel(QStringLiteral("ImgEsquerda"), QStringLiteral("Mão Esquerda"), &ImgEsquerdaVermelha,
                            &ImgEsquerdaVerde, this);
  pnMaoDireita = handPanel(QStringLiteral("ImgDireita"), QStringLiteral("Mão Direita"), &ImgDireitaVermelha, &ImgDireitaVerde, this);
  grid->addWidget(pnMaoEsquerda, 0, 1);
  grid->addWidget(pnMaoDireita, 1, 1);
  body->addLayout(grid);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, 0, 10, 10);
  bar->addStretch();
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, this);
  for (TPanelButton* b : {btCancelar, btConfirmar}) {
    b->setFixedSize(110, 34);
    bar->addWidget(b);
  }
  body->addLayout(bar);

  frames_ = new QTimer(this);
  frames_->setInterval(100);
  connect(frames_, &QTimer::timeout, this, [this] { DesenharQuadro(); });
  connect(btConfirmar, &TPanelButton::clicked, this, [this] {
    // Set before close(), because closeEvent() turns it into the dialog's result. Cancelar closes
    // with the value still 0.
    Resultado = 1;
    close();
  });
  connect(btCancelar, &TPanelButton::clicked, this, [this] { close(); });
  // Both marks are connected, as either may be the visible one; a hand that already has a template
  // can be enrolled again.
  connect(ImgEsquerdaVermelha, &TImage::clicked, this, [this] { Enrolar(Biometria::Mao::Esquerda); });
  connect(ImgEsquerdaVerde, &TImage::clicked, this, [this] { Enrolar(Biometria::Mao::Esquerda); });
  connect(ImgDireitaVermelha, &TImage::clicked, this, [this] { Enrolar(Biometria::Mao::Direita); });
  connect(ImgDireitaVerde, &TImage::clicked, this, [this] { Enrolar(Biometria::Mao::Direita); });
  // The activated signal is sent for a choice by the user, not for changes made in code, so
  // filling the boxes in FotoClick neither restarts the camera nor overwrites the saved settings.
  connect(cbDispositivo, &QComboBox::activated, this, [this] { DispositivoEscolhido(); });
  connect(cbResolucao, &QComboBox::activated, this, [this] { TamanhoEscolhido(); });
  for (QWidget* w : {static_cast<QWidget*>(pnFoto), static_cast<QWidget*>(ImgFoto), static_cast<QWidget*>(pnMaoEsquerda),
                     static_cast<QWidget*>(pnMaoDireita)})
    w->installEventFilter(this);
  VideoImage = FotoCameraSeam()();
  AtualizarIndicadores();
}

TNotas_Autografo_FotoBio::~TNotas_Autografo_FotoBio() {
  if (VideoImage && VideoImage->transmitindo()) VideoImage->parar();
}

void TNotas_Autografo_FotoBio::AtualizarIndicadores() {
  const bool l = Biometria::BiometriaOk(Esquerda), r = Biometria::BiometriaOk(Direita);
  ImgEsquerdaVerde->setVisible(l);
  ImgEsquerdaVermelha->setVisible(!l);
  ImgDireitaVerde->setVisible(r);
  ImgDireitaVermelha->setVisible(!r);
}

// Puts FotoAtual on a white canvas of the fixed photo size, from the top left corner: a larger
// picture is cut off, a smaller one leaves white at the right and below. FotoAtual itself becomes
// that canvas, so what is shown is also what gets stored.
void TNotas_Autografo_FotoBio::mostrarFoto() {
  QImage box(Foto::kLargura, Foto::kAltura, QImage::Format_RGB32);
  box.fill(Qt::white);
  if (!FotoAtual.isNull()) {
    QPainter p(&box);
    p.drawImage(0, 0, FotoAtual);
  }
  FotoAtual = box;
  ImgFoto->setPixmap(QPixmap::fromImage(FotoAtual));
}

void TNotas_Autografo_FotoBio::DesenharQuadro() {
  if (!VideoImage) return;
  const QImage f = VideoImage->quadro();
  if (f.isNull()) return;
  FotoAtual = Foto::Recortar(f);
  mostrarFoto();
}

void TNotas_Autografo_FotoBio::FotoClick() {
  SetPanelColor(pnFoto, Qt::gray);
  // The panel is the timer's context object, so the callback is not run if the window is gone
  // within the 200 ms.
  QTimer::singleShot(200, pnFoto, [this] { SetParentColor(pnFoto); });
  if (!VideoImage) return;
  if (VideoImage->transmitindo()) {
    // The last frame drawn is the photo.
    DesenharQuadro();
    frames_->stop();
    VideoImage->parar();
    cbDispositivo->hide();
    cbResolucao->hide();
    return;
  }
  try {
    cbDispositivo->clear();
    cbDispositivo->addItems(VideoImage->dispositivos());
    const QString driver = ini() ? ini()->readString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), QString()) : QString();
    // A saved name that is not in the list changes nothing, and the first device stays selected.
    cbDispositivo->setCurrentText(driver);
    int code = 0;
    try {
      code = VideoImage->iniciar(cbDispositivo->currentText());
    } catch (const std::exception&) {
      // A chosen device that throws gets a second try without its name. If that throws too, the
      // outer catch ends the start before the boxes are shown or the timer is started.
      code = VideoImage->iniciar(QString());
    }
    cbResolucao->clear();
    cbResolucao->addItems(VideoImage->tamanhos());
    cbResolucao->setCurrentIndex(ini() ? ini()->readInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), 0) : 0);
    cbDispositivo->show();
    cbResolucao->show();
    // The boxes are already visible here, so after an error code the user can pick another device.
    if (code != 0) {
      UiHooks::showMessage(QStringLiteral("Could not start video (Error %1)").arg(code));
      return;
    }
    VideoImage->definirTamanho(cbResolucao->currentIndex());
    frames_->start();
  } catch (const std::exception&) {
  }
}

void TNotas_Autografo_FotoBio::DispositivoEscolhido() {
  if (!VideoImage) return;
  VideoImage->parar();
  const int code = VideoImage->iniciar(cbDispositivo->currentText());
  if (code == 0) {
    // Saved after a successful start, so a device that returned an error code is not remembered.
    if (ini()) ini()->writeString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), cbDispositivo->currentText());
    frames_->start();
  } else {
    UiHooks::showMessage(QStringLiteral("Could not start video (Error %1)").arg(code));
  }
}

void TNotas_Autografo_FotoBio::TamanhoEscolhido() {
  if (!VideoImage) return;
  VideoImage->definirTamanho(cbResolucao->currentIndex());
  if (ini()) ini()->writeInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), cbResolucao->currentIndex());
  // An empty picture turns the box white until the timer brings a frame in the new size.
  FotoAtual = QImage();
  mostrarFoto();
}

void TNotas_Autografo_FotoBio::Enrolar(Biometria::Mao mao) {
  std::unique_ptr<IFingerprintReader> leitor = FingerprintReaderSeam()();
  if (!leitor) return;
  QString msg;
  QByteArray& molde = mao == Biometria::Mao::Esquerda ? Esquerda : Direita;
  if (!Biometria::Enrolar(*leitor, mao, molde, &msg) && !msg.isEmpty()) UiHooks::showMessage(msg);
  AtualizarIndicadores();
}

void TNotas_Autografo_FotoBio::closeEvent(QCloseEvent* e) {
  frames_->stop();
  if (VideoImage && VideoImage->transmitindo()) VideoImage->parar();
  QDialog::closeEvent(e);
  // QDialog::closeEvent() rejects a visible dialog, so done() comes after it and sets the result
  // that matches Resultado.
  done(Resultado == 1 ? QDialog::Accepted : QDialog::Rejected);
}

bool TNotas_Autografo_FotoBio::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if ((watched == ImgFoto || watched == pnFoto) && event->type() == QEvent::MouseButtonRelease) {
    // The release ends here. Passed on, a click on ImgFoto would climb to pnFoto, run FotoClick a
    // second time and stop the camera it has just started.
    FotoClick();
    return true;
  }
  if (w && (w == pnFoto || w == pnMaoEsquerda || w == pnMaoDireita)) {
    if (event->type() == QEvent::Enter) SetPanelColor(w, QColor(0xC0, 0xC0, 0xC0));
    if (event->type() == QEvent::Leave) SetParentColor(w);
  }
  return QDialog::eventFilter(watched, event);
}

bool EditarFotoBio(TNotas_Autografo_FotoBio& w, TClientDataSet& card, QLabel* cardPhoto) {
  QByteArray key;
  const QByteArray b1 = card.fieldByName(QStringLiteral("biometria1"))->asBytes();
  const QByteArray b2 = card.fieldByName(QStringLiteral("biometria2"))->asBytes();
  try {
    // The key is needed twice, to open the templates now and to protect them again after
    // Confirmar. A failure returns before the window is shown and before the record is touched.
    key = OfficeKey::load(ProtectedSettings::keyPath());
    w.Esquerda = Biometria::Abrir(b1, key);
    w.Direita = Biometria::Abrir(b2, key);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return false;
  }
  w.Resultado = 0;
  w.FotoAtual = cardPhoto && !cardPhoto->pixmap().isNull() ? cardPhoto->pixmap().toImage() : QImage();
  QImage box(Foto::kLargura, Foto::kAltura, QImage::Format_RGB32);
  box.fill(Qt::white);
  if (!w.FotoAtual.isNull()) {
    QPainter p(&box);
    p.drawImage(0, 0, w.FotoAtual);
  }
  w.FotoAtual = box;
  w.ImgFoto->setPixmap(QPixmap::fromImage(box));
  w.AtualizarIndicadores();
  ShowModalDimmed(&w);
  if (w.Resultado != 1) return true;
  if (cardPhoto) cardPhoto->setPixmap(QPixmap::fromImage(w.FotoAtual));
  // Puts a record that is only being browsed into edit before its fields are set; a record in
  // another state is left in it. Nothing here posts the changes, so saving is left to the caller.
  if (card.state() == TClientDataSet::State::Browse) card.edit();
  card.fieldByName(QStringLiteral("foto"))->setValue(Foto::Jpeg(w.FotoAtual));
  card.fieldByName(QStringLiteral("biometria1"))->setValue(Biometria::Proteger(w.Esquerda, key));
  card.fieldByName(QStringLiteral("biometria2"))->setValue(Biometria::Proteger(w.Direita, key));
  return true;
}
