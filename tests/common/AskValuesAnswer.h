#pragma once
// Answers for the kernel's ask-values dialog in scripted tests: each value
// into its field (PRM001, PRM002, …: a list picks its line, a masked field
// takes the masked text), then "Confirmar".
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QtTest>

#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"

namespace AskValuesAnswer {

inline DialogScript::Answer filling(const QStringList& valores) {
  return [valores](QDialog& d) {
    for (int i = 0; i < valores.size(); ++i) {
      QWidget* w = d.findChild<QWidget*>(QStringLiteral("PRM%1").arg(i + 1, 3, 10, QChar(u'0')));
      QVERIFY(w);
      if (auto* cb = qobject_cast<QComboBox*>(w)) {
        const int k = cb->findText(valores[i]);
        QVERIFY2(k >= 0, qPrintable(valores[i]));
        cb->setCurrentIndex(k);
      } else if (auto* m = qobject_cast<TMaskEdit*>(w)) {
        m->setMaskedText(valores[i]);
      } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(valores[i]);
      }
    }
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  };
}

}  // namespace AskValuesAnswer
