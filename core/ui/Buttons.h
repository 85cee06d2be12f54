#pragma once
// Buttons of the desk's windows: reached by mouse and function keys, never by
// Tab, so Enter keeps moving between the fields.
#include <QPushButton>

inline QPushButton* MakeKeyButton(const QString& name, const QString& caption, QWidget* parent, int minHeight = 30) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumHeight(minHeight);
  return b;
}

inline bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
