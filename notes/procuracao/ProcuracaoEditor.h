#pragma once
// A page editor of the deed: the legal phrases (protected styles) take no
// key, paste, cut or drop; the clerk writes only in the variable parts.
#include <QTextEdit>

class TProcuracaoEditor : public QTextEdit {
  Q_OBJECT
 public:
  explicit TProcuracaoEditor(QWidget* parent = nullptr);
  // Whether replacing [from, to) by typed or pasted text is allowed.
  bool EdicaoPermitida(int from, int to) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  bool dropAllowed(const QPoint& at, bool move) const;
};

// The rulers over and beside a page editor, in millimetres.
class TProcuracaoRegua : public QWidget {
  Q_OBJECT
 public:
  TProcuracaoRegua(Qt::Orientation o, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Qt::Orientation o_;
};
