#pragma once
// The save of a page set on its own thread and connection: waits for the
// set's loaders, stores the pages in one transaction, then frees the set on
// the user-interface thread; a failed save shows the error and hands the set
// back to the window with its files.
#include <QThread>
#include <functional>
#include <vector>

#include "core/db/DbConnection.h"
#include "imaging/pageset/TSmartScanner.h"

// No meta-object of its own: it has no signals, and after run() only Qt's
// code touches it until the deleteLater its `finished` queues.
class TThreadSalvar : public QThread {
 public:
  TThreadSalvar(TSmartScanner* scanner, bool agrupar);
  ~TThreadSalvar() override;

  // Tests reach the save's connection before each insert script.
  static std::function<void(DbConnection&, int)>& BeforeScriptForTests();

 protected:
  void run() override;

 private:
  void DestroyOfMemory();
  TSmartScanner* scanner_;
  bool agrupar_;
  TArquivo arquivo_;
  std::vector<std::shared_ptr<PageState>> states_;
  std::vector<PageRules::PageNumber> numbers_;
};
