#pragma once
// The desk's data module on this executable's fresh schema, for a window
// test class to hold, and the kernel's dialogs answered by script.
#include <QTemporaryDir>
#include <memory>

#include "TestDatabase.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"

// For init: every dialog answered by script from inside its modal loop.
inline void scriptDialogs() {
  DialogScript::reset();
  DialogScript::setModalLoop(true);
}

struct ModuleDesk {
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  // For cleanupTestCase: the module closed, the schema dropped.
  void dropDesk() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
};
