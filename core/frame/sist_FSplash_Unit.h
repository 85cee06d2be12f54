#pragma once
// The splash shown while the data module connects and the windows load.
#include <QWidget>

class QLabel;
class TImage;

class Tsist_FSplash : public QWidget {
  Q_OBJECT
 public:
  Tsist_FSplash();
  void setStatus(const QString& text);
  void btTopFecharClick();
  QLabel* Label1;
  TImage* btTopFechar;
};
