/*
 * Saves a page set away from the user-interface thread. The constructor copies what the save
 * needs, then run() waits for the loaders, stores the pages and either deletes the scanner or
 * gives it back after a message. Both endings are blocking calls into the application object's
 * thread, so that thread must keep its event loop running and must not sit waiting for this one.
 */
#include "imaging/pageset/TThreadSalvar.h"

#include <QCoreApplication>

#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "imaging/pageset/ThreadHandoff.h"
#include "imaging/store/PageStore.h"

std::function<void(DbConnection&, int)>& TThreadSalvar::BeforeScriptForTests() {
  static std::function<void(DbConnection&, int)> hook;
  return hook;
}

TThreadSalvar::TThreadSalvar(TSmartScanner* scanner, bool agrupar)
    : scanner_(scanner), agrupar_(agrupar), arquivo_(scanner->Arquivo), numbers_(scanner->Numbers()) {
  // Sharing the states keeps the page data alive independently of the tiles. run() pairs
  // states_[i] with numbers_[i], so both lists must follow the same page order.
  for (TSmartThumbnailItem* item : scanner->Itens()) states_.push_back(item->State);
}

// What run() did happens before the deletion its `finished` queues.
TThreadSalvar::~TThreadSalvar() { handoff::Acquire(this); }

void TThreadSalvar::run() {
  // Releases on every way out of run(), to match the Acquire in the destructor.
  struct Done {
    const void* at;
    ~Done() { handoff::Release(at); }
  } done{this};
  scanner_->AwaitLoaders();
  QString failure;
  try {
    std::vector<PageStore::SavePage> pages;
    for (size_t i = 0; i < states_.size(); ++i) pages.push_back({states_[i]->base(), numbers_[i].folha, numbers_[i].verso});
    std::unique_ptr<DbConnection> db = NewPageSetConnection(QStringLiteral("gravacao"));
    const auto& hook = BeforeScriptForTests();
    PageStore::SavePages(*db, arquivo_, pages, agrupar_, [&](int n) {
      if (hook) hook(*db, n);
    });
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) {
    DestroyOfMemory();
    return;
  }
  // The message, then the set back to the window: the clerk's pages are not lost.
  TSmartScanner* scanner = scanner_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      handoff::Hand([scanner, text = QStringLiteral("Ocorreu um erro!\r\rMensagem: ") + failure] {
        ShowMessageBox(text);
        scanner->Reanexar();
        emit scanner->Devolvido(scanner);
      }),
      Qt::BlockingQueuedConnection);
}

void TThreadSalvar::DestroyOfMemory() {
  TSmartScanner* scanner = scanner_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), handoff::Hand([scanner] { delete scanner; }), Qt::BlockingQueuedConnection);
}
