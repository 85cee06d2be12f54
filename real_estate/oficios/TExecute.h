#pragma once
// The import thread of a CNIB order file: it works on a database connection
// of its own, made from the parameters of the window's, and does nothing on
// the user interface; the window waits for `finished` and then reads AMsg.
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "core/db/DbConnection.h"
#include "real_estate/oficios/CnibImport.h"

// In its own namespace: the news window of the settings has a thread of that name too.
namespace Cnib {
class TExecute : public QThread {
  Q_OBJECT
 public:
  TExecute(bool CreateSuspended, const QString& FileName, QWidget* Form, const DbParams& params,
           CnibImport::Options options = {});
  ~TExecute() override;
  QString AFileName;
  QPointer<QWidget> AForm;
  QString AMsg;
  CnibImport::Result result;

 protected:
  void run() override;

 private:
  DbParams params_;
  CnibImport::Options options_;
};
}  // namespace Cnib
