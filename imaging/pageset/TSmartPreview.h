#pragma once
// The large view of the focused page beside its neighbours: the slide to
// the centre, dragging to the next or previous page, and the wheel.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

class TSmartScanner;

class TSmartPreview : public QWidget {
  Q_OBJECT
 public:
  TSmartPreview(TSmartScanner* scanner, QWidget* host);

  QImage IMGS[3];  // previous, focused, next
  QRect FRect;
  int FZoom = 100;
  QPoint FPoint;
  bool FMouseDown = false;
  bool FCentralizando = false;

  // Loads the focused page and its neighbours at the display width.
  void Carregar();
  // Moves the page towards the centre in steps (animated) or at once.
  void Centralizar(bool animated);
  int DisplayWidth() const;
  int CenterLeft() const;
  void FollowHost(QWidget* host);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void step();
  QImage scaled(int index, int width);
  TSmartScanner* scanner_;
  QTimer slide_;
  QColor back_;
  // Bitmaps at the display width, by base name, so that moving the focus
  // one page on reads only the new neighbour.
  struct Cached {
    QString base;
    int width = 0;
    QImage image;
  };
  QList<Cached> cache_;
};
