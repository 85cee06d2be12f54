/*
 * Collects news pictures in an in-memory table and writes them out on a worker thread when the
 * user saves. A double-click on the preview leads through ChoosePicture to AddPicture, which
 * checks the file, shows it and appends its bytes as one row. Saving starts TExecute, which copies
 * the rows out and passes them to SaveNewsPictures while the window's thread polls and keeps
 * painting. The outcome comes back through failed and error, read once the thread has ended.
 */
#include "core/settings/sist_Configuracoes_Noticias_Unit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/kernel/Exceptions.h"
#include "core/settings/Noticias.h"
#include "core/ui/AppComponents.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace NewsSeams {
std::function<QString(QWidget*)> ChoosePicture = [](QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("JPEG Image File (*.jpg)"));
};
}  // namespace NewsSeams

// An exception leaving a thread's run would end the program, so both handlers turn it into a flag
// and a text that the window shows later.
void TExecute::run() {
  try {
    // The window's table is only read here; the user-interface thread waits meanwhile.
    QList<QByteArray> pictures;
    TClientDataSet* cds = AForm->cds;
    const int field = cds->fieldByName(QStringLiteral("imagem"))->index();
    // Rows are numbered from 1, so three pictures are read as r = 1, 2, 3; with no rows the list
    // goes on empty.
    for (int r = 1; r <= cds->recordCount(); ++r) pictures << cds->valueAt(r, field).toByteArray();
    SaveNewsPictures(pictures);
  } catch (const Exception& e) {
    failed_ = true;
    error_ = e.message();
  } catch (const std::exception& e) {
    failed_ = true;
    error_ = QString::fromUtf8(e.what());
  }
}

Tsist_Configuracoes_Noticias::Tsist_Configuracoes_Noticias(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Configuracoes_Noticias"));
  setFixedSize(890, 548);
  SetPanelColor(this, Qt::white);

  // Added pictures live only in this table until Salvar; closing by n or Cancelar writes nothing.
  cds = new TClientDataSet(QStringLiteral("cds"), this);
  cds->addField(QStringLiteral("imagem"), FieldType::Blob);
  cds->createDataSet();
  cds->emptyDataSet();

  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Nóticias para exibição do atendimento"), &n,
                                          {.closeName = QStringLiteral("n"), .onClose = [this] { close(); },
                                           .titlePanel = &PnTitulo});

  auto* body = new QVBoxLayout;
  body->setContentsMargins(25, 12, 25, 25);
  body->setSpacing(8);
  Label1 = new QLabel(QStringLiteral("Dê um click duplo sobre a imagem para adicionar nova imagem"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  body->addWidget(Label1);
  PanelImagem = new QFrame(this);
  PanelImagem->setObjectName(QStringLiteral("PanelImagem"));
  SetPanelColor(PanelImagem, QColor(0xC0C0C0));
  auto* pl = new QHBoxLayout(PanelImagem);
  pl->setContentsMargins(5, 5, 5, 5);
  Image1 = new QLabel(PanelImagem);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(830, 369);
  Image1->setScaledContents(true);
  Image1->setCursor(Qt::PointingHandCursor);
  // QLabel has no double-click signal, so the window watches the label's events in eventFilter.
  Image1->installEventFilter(this);
  pl->addWidget(Image1, 0, Qt::AlignCenter);
  body->addWidget(PanelImagem, 1);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(10);
  bar->addStretch(1);
  form_btBuscaCancelar = new TPanelButton(QStringLiteral("form_btBuscaCancelar"), QStringLiteral("Cancelar"), 2, this);
  form_btBuscaCancelar->setFixedSize(100, 39);
  form_btBuscaConfirmar = new TPanelButton(QStringLiteral("form_btBuscaConfirmar"), QStringLiteral("Salvar"), 1, this);
  form_btBuscaConfirmar->setFixedSize(100, 39);
  bar->addWidget(form_btBuscaCancelar);
  bar->addWidget(form_btBuscaConfirmar);
  body->addLayout(bar);
  root->addLayout(body, 1);

  connect(form_btBuscaConfirmar, &TPanelButton::clicked, this, &Tsist_Configuracoes_Noticias::form_btBuscaConfirmarClick);
  connect(form_btBuscaCancelar, &TPanelButton::clicked, this, &QDialog::close);
}

bool Tsist_Configuracoes_Noticias::eventFilter(QObject* o, QEvent* e) {
  if (o == Image1 && e->type() == QEvent::MouseButtonDblClick) {
    Image1DblClick();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

void Tsist_Configuracoes_Noticias::Image1DblClick() {
  const QString path = NewsSeams::ChoosePicture ? NewsSeams::ChoosePicture(this) : QString();
  if (path.isEmpty()) return;
  // The error ends in a message box here because it must not travel up into Qt's event dispatch.
  try {
    AddPicture(path);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void Tsist_Configuracoes_Noticias::AddPicture(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2").arg(path, f.errorString()));
  const QByteArray bytes = f.readAll();
  QPixmap pm;
  // Decoding comes before append, so a file that is no picture throws without leaving a row
  // behind. The row gets the file's own bytes, not the decoded pixmap.
  if (!pm.loadFromData(bytes))
    throw Exception(QStringLiteral("O arquivo \"%1\" não é uma imagem que possa ser lida.").arg(path));
  cds->append();
  Image1->setPixmap(pm);
  cds->fieldByName(QStringLiteral("imagem"))->setValue(bytes);
  cds->post();
}

void Tsist_Configuracoes_Noticias::form_btBuscaConfirmarClick() {
  auto wait = std::make_unique<ThreadMSG_Aguarde>();
  auto worker = std::make_unique<TExecute>(this);
  worker->start(QThread::TimeCriticalPriority);
  // Each round sleeps 10 ms and then handles pending events, so the waiting box can repaint. The
  // table must stay unchanged during this loop, since the worker reads it without a lock.
  while (!worker->isFinished()) {
    QThread::msleep(10);
    QApplication::processEvents();
  }
  // failed and error are read only after the thread has ended, so they need no lock.
  worker->wait();
  if (worker->failed())
    ShowExceptionBox(Exception(worker->error()));
  else
    ShowMessageBox(QStringLiteral("Alteração concluída com sucesso!"));
  worker.reset();
  wait.reset();
  close();
}

void OpenNews() {
  Tsist_Configuracoes_Noticias* form =
      FindOwnedForm<Tsist_Configuracoes_Noticias>(QStringLiteral("sist_Configuracoes_Noticias"));
  // Holds only a window created here, which is deleted on return; one that was found stays with
  // its owner.
  std::unique_ptr<Tsist_Configuracoes_Noticias> owned;
  if (!form) {
    owned = std::make_unique<Tsist_Configuracoes_Noticias>();
    form = owned.get();
  }
  ShowModalDimmed(form);
}
