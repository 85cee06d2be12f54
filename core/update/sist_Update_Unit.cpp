/*
 * Checks for updates and applies them. A background thread repeats FetchUpdateAnswers and hands
 * each result to ShowUpdateAnswers, which stores the items in the shared list CDSUpdate and
 * switches the main window's buttons. sist_UPDATE_APLICAR then takes a copy of that list and, item
 * by item, downloads, verifies and either runs a script or replaces a file. InstallUpdateService
 * connects all this to the main window and has to run before the checker can be started. The
 * thread itself does not read the settings table; it works from parameters read elsewhere and
 * passed in through SetParams.
 */
#include "core/update/sist_Update_Unit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/Compression.h"
#include "core/kernel/Http.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"


namespace {
// Made by startChecker and destroyed by stopChecker; null outside that time, so users test it
// first.
std::unique_ptr<TThreadUpdateVerificar> g_thread;

// Needs sist_DModule to exist; ReadUpdateParams tests that before it calls here.
QString setting(const QString& code) {
  // Read directly: a code the database lacks is simply empty here.
  TQryCONSULTA q(&sist_DModule->DATABASE);
  q.setSQL(QStringLiteral("select valor from sistema_cadastro where codigo = :c limit 1"));
  q.setParam(QStringLiteral("c"), code);
  q.open();
  return q.isEmpty() ? QString() : q.field(0).asString();
}

HttpOptions options() {
  HttpOptions o;
  o.readTimeoutMs = UpdateSettings().readTimeoutMs;
  o.caFile = UpdateSettings().caFile;
  o.userAgent = UpdateItems::kUserAgent;
  o.extraHeaders = {QByteArrayLiteral("Connection: Keep-Alive")};
  return o;
}

QString appDir() {
  return UpdateSettings().appDir.isEmpty() ? QCoreApplication::applicationDirPath() : UpdateSettings().appDir;
}

// Handles waiting events even for 0 ms, so the progress window repaints and a click on its button
// gets through while an apply is running.
void pause(int ms) {
  QCoreApplication::processEvents();
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The random part, 0 to 998, tells apart files made within the same second.
QString workFileName(const QString& folder) {
  return folder + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
         QString::number(QRandomGenerator::global()->bounded(999)) + QStringLiteral(".UPD");
}

// Writes the content to the work file and moves it to its destination; the
// file it replaces keeps a .TMP name until the next apply deletes it. False,
// with the previous file back in its place, when any step fails.
bool putInPlace(const QString& work, const QByteArray& content, const QString& destination) {
  {
    // The inner block closes the file before it is renamed further down. A short write counts as a
    // failure, for instance on a full disk.
    QFile out(work);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.flush()) {
      out.close();
      QFile::remove(work);
      return false;
    }
  }
  if (!QDir().mkpath(QFileInfo(destination).absolutePath())) {
    QFile::remove(work);
    return false;
  }
  // The old file stays in its own folder under a longer name, so moving it aside and back is a
  // plain rename.
  const QString kept = destination + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                       QStringLiteral(".TMP");
  const bool had = QFile::exists(destination);
  // QFile::rename does not overwrite, so the old file has to leave the name before the new one can
  // take it.
  if (had && !QFile::rename(destination, kept)) {
    QFile::remove(work);
    return false;
  }
  if (!QFile::rename(work, destination)) {
    if (had) QFile::rename(kept, destination);
    QFile::remove(work);
    return false;
  }
  return true;
}

Tsist_Principal* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<Tsist_Principal*>(w)) return p;
  return nullptr;
}
}  // namespace

UpdateConfig& UpdateSettings() {
  static UpdateConfig c;
  return c;
}

// The one list of pending items: a check replaces it, pendingCount counts it and an apply copies
// it.
std::vector<TUpdateItem>& CDSUpdate() {
  static std::vector<TUpdateItem> list;
  return list;
}

// Without a data module just the build is filled in; the endpoint stays empty and
// FetchUpdateAnswers then reports failure without a request.
UpdateParams ReadUpdateParams() {
  UpdateParams p;
  p.build = kBuildNumber;
  if (!sist_DModule) return p;
  // Plain http is allowed only when UPDSRVHTP holds "SIM", in any case and with blanks around it
  // ignored.
  p.endpoint = UpdateItems::Endpoint(setting(QStringLiteral("UPDSRVEND")),
                                     setting(QStringLiteral("UPDSRVHTP")).trimmed().toUpper() == QLatin1String("SIM"));
  p.cnpj = setting(QStringLiteral("CADGRLCNP"));
  p.versao = setting(QStringLiteral("UPDVERSAO"));
  return p;
}

// Asks for the program's list and then for the database's. If one request fails, `ok` turns false
// but the other is still sent and its items are kept, as the blank text of the failed one adds
// nothing. A malformed answer discards the items of both.
UpdateAnswers FetchUpdateAnswers(const UpdateParams& p) {
  UpdateAnswers a;
  if (p.endpoint.isEmpty()) {
    a.ok = false;
    return a;
  }
  const HttpOptions o = options();
  auto post = [&](const QString& url, const QString& versao, const QString& produto, QString& text) {
    try {
      HttpFormData form;
      UpdateItems::FormFields(form, p.cnpj, versao, produto);
      const HttpAnswer r = HttpGetOrPost(url, nullptr, &form, o);
      if (r.isError()) return false;
      text = r.text;
      return true;
    } catch (const Exception&) {
      return false;
    }
  };
  // The program's version goes out as the six-digit build number; the database's goes out just as
  // it is stored in UPDVERSAO.
  if (!post(p.endpoint, UpdateItems::BuildVersion(p.build), QStringLiteral("DOD4_E"), a.program)) a.ok = false;
  if (!post(p.endpoint + QLatin1Char('?'), p.versao, QStringLiteral("DOD4_S"), a.database)) a.ok = false;
  try {
    UpdateItems::ListarUpdate(a.program, a.items);
    UpdateItems::ListarUpdate(a.database, a.items);
  } catch (const Exception&) {
    a.items.clear();
    a.ok = false;
  }
  return a;
}

// Runs on the caller's thread and returns after both requests. It replaces the shared list but
// leaves the main window's buttons as they are.
bool sist_UPDATE_VERIFICAR() {
  CDSUpdate().clear();
  const UpdateAnswers a = FetchUpdateAnswers(ReadUpdateParams());
  CDSUpdate() = a.items;
  return a.ok;
}

// Builds the progress window; LbProgresso and Progresso are what sist_UPDATE_APLICAR updates while
// it works.
Tsist_Update::Tsist_Update(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Update"));
  setWindowTitle(QStringLiteral("AutoUpdate"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(460, 170);
  SetPanelColor(this, QColor(0xFEFEFE));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  PnTitulo = new QFrame(this);
  PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
  PnTitulo->setFixedHeight(35);
  SetPanelColor(PnTitulo, QColor(0x34474B));
  auto* tl = new QHBoxLayout(PnTitulo);
  tl->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(QStringLiteral("    Atualizando sistema"), PnTitulo);
  SetTextColor(caption, Qt::white);
  QFont f = caption->font();
  f.setBold(true);
  caption->setFont(f);
  tl->addWidget(caption);
  root->addWidget(PnTitulo);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(20, 12, 20, 12);
  LbProgresso = new QLabel(this);
  LbProgresso->setObjectName(QStringLiteral("LbProgresso"));
  Progresso = new QProgressBar(this);
  Progresso->setObjectName(QStringLiteral("Progresso"));
  Progresso->setRange(0, 100);
  Progresso->setValue(0);
  body->addWidget(LbProgresso);
  body->addWidget(Progresso);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  form_btFechar = new TPanelButton(QStringLiteral("form_btFechar"), QStringLiteral("Cancelar"), 2, this);
  form_btFechar->setFixedSize(100, 32);
  bar->addWidget(form_btFechar);
  body->addLayout(bar);
  root->addLayout(body);
  connect(form_btFechar, &TPanelButton::clicked, this, &Tsist_Update::form_btFecharClick);
}

// Takes the items in list order. Each must pass the signature check, the kind check and, for
// scripts, the schema check before anything of it is run or written. A refused or failed item is
// skipped and the loop goes on; an exception from a script ends the loop.
void sist_UPDATE_APLICAR() {
  Tsist_Principal* main = mainWindow();
  if (main) main->btTopUpdate->hide();
  auto form = std::make_unique<Tsist_Update>();
  form->FCancelar = false;
  const QString dir = appDir();
  // These are replaced files kept by an earlier apply. They go before this one starts to set files
  // aside under the same ending.
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.TMP")}, QDir::Files)) QFile::remove(dir + QLatin1Char('/') + f);
  const QString work = dir + QStringLiteral("/UPDATE");
  QDir().mkpath(work);
  for (const QString& f : QDir(work).entryList(QDir::Files)) QFile::remove(work + QLatin1Char('/') + f);
  form->show();
  const QString publicKey = setting(QStringLiteral("UPDCHVPUB"));
  // A copy, because pause() and the progress callback handle events, and a check's answer arriving
  // then replaces the shared list in the middle of the loop.
  const std::vector<TUpdateItem> items = CDSUpdate();
  QPointer<Tsist_Update> guard(form.get());
  // The lowest version of each product that was not applied: nothing of the
  // product above it is applied either, so the version recorded never passes
  // it and the item is offered again by the next check.
  QHash<QString, int> held;
  try {
    for (const TUpdateItem& it : items) {
      if (form->FCancelar) break;
      const QString product = it.produto.trimmed().toUpper();
      // If version 57 of a product is held, 58 of that product is passed over, while 56 and the
      // items of other products are still tried.
      if (held.contains(product) && it.id > held.value(product)) continue;
      // The destructor runs however the pass ends: by `continue`, at the end of the body or by an
      // exception. A pass that did not set `settled` therefore holds its product, and the lowest
      // id wins: 60 and then 57 leaves 57.
      struct Outcome {
        QHash<QString, int>& held;
        const QString& product;
        int id;
        // Applied, or ignored for good (a kind or a place this system never takes).
        bool settled = false;
        ~Outcome() {
          if (!settled && (!held.contains(product) || id < held.value(product))) held.insert(product, id);
        }
      } outcome{held, product, it.id};
      const QString number = QStringLiteral("%1").arg(it.id, 6, 10, QLatin1Char('0'));
      form->LbProgresso->setText(QStringLiteral("Baixando atualização [ #") + number + QStringLiteral(" ]"));
      pause(UpdateSettings().stepWaitMs);
      HttpOptions o = options();
      // The bar takes int values, so larger sizes are capped. Handling events here lets a click on
      // the cancel button be seen during a download, and the callback answers false once FCancelar
      // is set.
      o.progress = [&](qint64 now, qint64 total) {
        form->Progresso->setMaximum(int(qMin<qint64>(total, INT_MAX)));
        form->Progresso->setValue(int(qMin<qint64>(now, INT_MAX)));
        QCoreApplication::processEvents();
        return !form->FCancelar;
      };
      QByteArray bytes, signature;
      try {
        const HttpAnswer r = HttpGetOrPost(it.link_origem, nullptr, nullptr, o);
        if (r.isError()) continue;
        bytes = r.body;
        // The signature is fetched without the callback, so the bar keeps showing the item's own
        // download.
        o.progress = nullptr;
        const HttpAnswer s = HttpGetOrPost(UpdateItems::SignatureAddress(it.link_origem), nullptr, nullptr, o);
        // On an error answer the signature stays empty, which VerifyItem turns down like a wrong
        // one.
        if (!s.isError()) signature = s.body;
      } catch (const Exception&) {
        continue;  // failed or cancelled: the next item
      }
      const QString file = workFileName(work);
      // The signature covers the bytes as served, so the check must come before they are
      // decompressed.
      if (!UpdateItems::VerifyItem(it, bytes, signature, publicKey)) {
        ShowMessageBox(QStringLiteral("    ATENÇÃO\r\rA atualização #") + number +
                       QStringLiteral(" foi recusada: a assinatura não confere. Nada dela foi aplicado."));
        continue;
      }
      QByteArray content;
      try {
        content = DecompressData(bytes);
      } catch (const std::exception&) {
        // Content that does not decompress is taken as it came.
        content = bytes;
      }
      const QString tipo = it.tipo.trimmed().toUpper();
      if (!UpdateItems::KindRunsHere(tipo)) {
        ShowMessageBox(QStringLiteral("    ATENÇÃO\r\rA atualização #") + number + QStringLiteral(" (") + tipo +
                       QStringLiteral(") não pode ser aplicada neste sistema e foi ignorada."));
        // Waiting would not change the kind, so the item counts as settled and does not hold back
        // later versions of its product.
        outcome.settled = true;
        continue;
      }
      form->LbProgresso->setText(QStringLiteral("Executando operação ... "));
      pause(UpdateSettings().stepWaitMs);
      const bool database = it.produto.toUpper() == QLatin1String("DOD4_S");
      if (tipo == QLatin1String("SQL")) {
        // The script and the version it reaches commit together or not at all.
        QString sql = QString::fromUtf8(content);
        if (UpdateItems::ChangesSchema(sql)) {
          ShowMessageBox(QStringLiteral("    ATENÇÃO\r\rA atualização #") + number +
                         QStringLiteral(" altera a estrutura do banco de dados e não foi aplicada: a conta do programa "
                                        "não tem esse direito. A estrutura do banco só é alterada pelo ledrano_schema, "
                                        "com a conta de administrador do banco de dados. A atualização será oferecida "
                                        "de novo; as versões seguintes aguardam por ela."));
          continue;
        }
        if (database) sql += QStringLiteral(";\n") + UpdateItems::RegisterVersionSql(it.id);
        form->LbProgresso->setText(QStringLiteral("Registrando atualização ... "));
        // If this throws, control leaves the loop for the handler after it. `settled` is still
        // false then, and the items that follow are not tried.
        ExecInTransaction(sql);
        outcome.settled = true;
        pause(UpdateSettings().stepWaitMs);
        continue;
      }
      // Only "ARQ" and "PGM" get this far: other kinds were refused above and "SQL" has already
      // continued with the next item.
      const QString destination = UpdateItems::Destination(it.link_destino, dir);
      if (destination.isEmpty()) {
        ShowMessageBox(QStringLiteral("    ATENÇÃO\r\rA atualização #") + number +
                       QStringLiteral(" foi ignorada: o destino fica fora da pasta do programa."));
        outcome.settled = true;
        continue;
      }
      if (!putInPlace(file, content, destination)) {
        ShowMessageBox(QStringLiteral("    ATENÇÃO\r\rA atualização #") + number +
                       QStringLiteral(" não pôde ser gravada em ") + destination +
                       QStringLiteral(". O arquivo anterior foi mantido."));
        continue;
      }
      // A "PGM" item just replaces its file; an "ARQ" item of the database product also records
      // its version, and only after the file is in place.
      if (tipo == QLatin1String("ARQ")) {
        form->LbProgresso->setText(QStringLiteral("Registrando atualização ... "));
        pause(UpdateSettings().stepWaitMs);
        if (database) ExecInTransaction(UpdateItems::RegisterVersionSql(it.id));
      }
      outcome.settled = true;
    }
  } catch (const std::exception& e) {
    // A failing script stops the apply; its transaction is rolled back.
    ShowExceptionBox(e);
  }
  bool restart = false;
  for (const TUpdateItem& it : items) restart = restart || it.forca_reinicio == 1;
  if (restart) {
    // The new process is started before this one ends. quit() only asks the event loop to stop, so
    // the rest of the function still runs.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
  } else {
    ClearCadastroCache();
  }
  // Read again from the database, since the items above may have raised the version.
  if (main) main->lbBuild->setText(BuildLabelText(setting(QStringLiteral("UPDVERSAO"))));
}

TThreadUpdateVerificar::TThreadUpdateVerificar(QObject* parent) : QThread(parent) {}

// A QThread must not be destroyed while it runs, so the destructor waits for run() to return.
TThreadUpdateVerificar::~TThreadUpdateVerificar() { Stop(); }

// May be called while the thread is working. run() copies the values under the same lock and sends
// its requests after releasing it, so a caller does not wait for the network.
void TThreadUpdateVerificar::SetParams(const UpdateParams& p) {
  QMutexLocker l(&mutex_);
  params_ = p;
}

// The request is noticed only between steps of run(), so this can block for as long as the current
// requests or the current sleep last.
void TThreadUpdateVerificar::Stop() {
  requestInterruption();
  wait();
}

void TThreadUpdateVerificar::run() {
  // Starting at 600 makes the first check run at once. After a check the counter is 1 and grows by
  // one per sleep, so 599 sleeps lie between checks: with a pauseMs of 1000, about ten minutes.
  int counter = 600;
  while (!isInterruptionRequested()) {
    if (counter >= 600) {
      UpdateParams p;
      {
        QMutexLocker l(&mutex_);
        p = params_;
      }
      const UpdateAnswers a = FetchUpdateAnswers(p);
      // An answer that arrives after the stop was asked for is dropped instead of being sent to
      // the window.
      if (isInterruptionRequested()) break;
      emit Answered(a.ok, a.items);
      counter = 1;
    }
    QThread::msleep(uint(UpdateSettings().pauseMs));
    ++counter;
  }
}

// On success the update button shows only when there are items. On failure the other button takes
// its place, even if part of the list arrived and was stored.
void ShowUpdateAnswers(Tsist_Principal& main, bool ok, const std::vector<TUpdateItem>& items) {
  CDSUpdate() = items;
  if (ok) {
    main.btTopUpdateOff->hide();
    main.btTopUpdate->setVisible(!CDSUpdate().empty());
  } else {
    main.btTopUpdate->hide();
    main.btTopUpdateOff->show();
  }
  // The next check sends what is stored now.
  if (g_thread) g_thread->SetParams(ReadUpdateParams());
}

// Only fills in the hooks; no thread or request starts until one of them is called.
void InstallUpdateService() {
  UpdateSeams& u = UpdateSeam();
  u.startChecker = [](Tsist_Principal& main) {
    // The item list travels through a queued connection, and Qt has to know its type to copy it
    // into the event.
    qRegisterMetaType<std::vector<TUpdateItem>>();
    g_thread = std::make_unique<TThreadUpdateVerificar>();
    g_thread->SetParams(ReadUpdateParams());
    QPointer<Tsist_Principal> target(&main);
    // The signal is emitted in the checker thread. The queued connection runs the handler in the
    // thread of `main`, where widgets may be touched, and the guarded pointer covers a window
    // already gone.
    QObject::connect(g_thread.get(), &TThreadUpdateVerificar::Answered, &main,
                     [target](bool ok, const std::vector<TUpdateItem>& items) {
                       if (target) ShowUpdateAnswers(*target, ok, items);
                     },
                     Qt::QueuedConnection);
    g_thread->start(QThread::IdlePriority);
  };
  // Destroying the thread object also stops it and waits for it, so no check is running once this
  // returns.
  u.stopChecker = [] { g_thread.reset(); };
  u.checkNow = [] { sist_UPDATE_VERIFICAR(); };
  u.pendingCount = [] { return int(CDSUpdate().size()); };
  u.apply = [] { sist_UPDATE_APLICAR(); };
}
