#pragma once
// The seal program's main window: borderless over the work area, first the
// login box, then the left menu, the top bar and one content frame (the
// attendance list, or the received seals chosen from "Administração", whose
// submenu opens on a dimming overlay over the content).
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "seal_program/entity/Entities.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

namespace SealProgram {

// An entry of a menu: a label whose fill and colour follow the pointer.
class TMenuEntry : public QFrame {
  Q_OBJECT
 public:
  TMenuEntry(const QString& name, const QString& caption, QColor fill, QColor hoverFill, QColor text,
             QColor hoverText, QWidget* parent);
  QLabel* label;

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void paint(qreal t);
  QColor fill_, hoverFill_, text_, hoverText_;
  QVariantAnimation* anim_;
};

// The Administração submenu.
class TPrincipalMenuAdministrativo : public QFrame {
  Q_OBJECT
 public:
  explicit TPrincipalMenuAdministrativo(QWidget* parent = nullptr);
  TMenuEntry* btControleSelos;
  TMenuEntry* btPedidoSelos;
};

// The overlay that dims the content under a submenu; at most one exists.
class TPrincipalMenuBackground : public QWidget {
  Q_OBJECT
 public:
  // Frees a present overlay, then shows a new one over the content area with the frame at its left.
  static void Show(QWidget* contentArea, QWidget* AFrame);
  static void Hide();
  static TPrincipalMenuBackground* Current();
  QWidget* Frame() const { return frame_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TPrincipalMenuBackground(QWidget* contentArea, QWidget* frame);
  QWidget* frame_;
};

class TfrmPrincipal : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPrincipal(QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  // Replaces the content frame (closing the overlay first); the window owns it.
  void ShowFrame(QWidget* AFrame);
  QWidget* ContentFrame() const { return content_; }
  const Tdb_sist_usuario* UsuarioLogado() const { return usuario_.get(); }
  void Login();

  // Login panel.
  QWidget* pnLogin;
  QFrame* boxLogin;
  QLabel* imgLoginHeader;
  QLineEdit* edtUsuario;
  QLineEdit* edtSenha;
  QPushButton* btCancelar;
  QPushButton* btLogin;
  // Content.
  QWidget* pnConteudo;
  QFrame* pnMenu;
  QWidget* pnIndicador;
  QList<TMenuEntry*> menuEntries;
  TMenuEntry* btAdministracao;
  QWidget* pnArea;
  QFrame* pnTopo;
  QPushButton* btAtendimento;
  QLabel* imgUsuario;
  QLabel* lbUsuarioNome;
  QLabel* lbUsuarioCpf;
  QPushButton* btMinimizar;
  QPushButton* btFechar;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void menuClicked(TMenuEntry* entry);
  void startLoginAnimations();
  void placeLogin();
  QWidget* content_ = nullptr;
  std::unique_ptr<Tdb_sist_usuario> usuario_;
  bool animated_ = false;
};

}  // namespace SealProgram
