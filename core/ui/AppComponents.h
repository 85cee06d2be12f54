#pragma once
// Forms owned by the application are found again by their component name, so
// that a form opened once is reused instead of created twice.
#include <QApplication>
#include <QString>
#include <QWidget>

template <class T>
T* FindOwnedForm(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name)
      if (auto* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}
