#pragma once
// A sub-window of the real-estate module window's body: it runs its search
// when shown and asks the module window to recount its buttons.
#include <QWidget>
#include <functional>

class TRI_SubForm : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void Localizar() = 0;
  // The module window's RefreshBts; empty outside it.
  std::function<void()> RefreshBts;

 protected:
  void refreshBts() {
    if (RefreshBts) RefreshBts();
  }
};
