#include "real_estate/oficios/TExecute.h"

Cnib::TExecute::TExecute(bool CreateSuspended, const QString& FileName, QWidget* Form, const DbParams& params,
                   CnibImport::Options options)
    : AFileName(FileName), AForm(Form), params_(params), options_(std::move(options)) {
  // Normal priority: a time-critical thread would starve the wait message
  // and the window it is meant to keep alive.
  if (!CreateSuspended) start(QThread::NormalPriority);
}

Cnib::TExecute::~TExecute() { wait(); }

void Cnib::TExecute::run() {
  try {
    DbConnection db(QStringLiteral("CNIB"));
    db.setParams(params_);
    result = CnibImport::run(db, AFileName, options_);
  } catch (const std::exception& e) {
    result.ok = false;
    result.msg = CnibImport::failureHead(AFileName) + QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
  }
  AMsg = result.msg;
}
