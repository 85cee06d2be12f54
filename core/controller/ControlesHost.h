#pragma once
// What a register window offers the register-form controller besides its
// components: optional named handlers. A window that derives from this class
// fills the handlers it has; the controller calls only those that are set,
// on the window that owns the control that raised the event.
#include <QChar>
#include <QPainter>
#include <QRect>
#include <Qt>
#include <functional>

class QObject;
class QWidget;

class TControlesHost {
 public:
  virtual ~TControlesHost() = default;

  using Notify = std::function<void()>;
  using SenderFn = std::function<void(QObject* sender)>;
  using KeyFn = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
  using KeyPressFn = std::function<void(QObject* sender, QChar& key)>;

  SenderFn Atualizar;
  Notify FFuncoes;
  SenderFn DblClick;
  Notify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, AfterCancel, BeforeDelete,
      CarregarTabela;

  std::function<void(int column)> DBGridCellClick;
  SenderFn DBGridDblClick;
  std::function<void(QObject* grid, Qt::KeyboardModifiers shift, int x, int y)> DBGridMouseMove;
  std::function<void(QPainter* painter, const QRect& rect, int dataCol, bool selected)> DBGridDrawColumnCell;

  KeyFn OnKeyDown, OnKeyUp;
  KeyPressFn OnKeyPress;
  SenderFn OnEnter, OnExit;
};

// The host of a control: the nearest window above it (itself included) that
// offers named handlers; null when there is none.
TControlesHost* HostOf(QObject* control);
