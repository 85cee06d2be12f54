#pragma once
// "Controle de Selos": the digital seals received from the court, one tile
// per seal, for one type and perhaps one request and one range of numbers.
#include <QFrame>
#include <QWidget>

class QAction;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace SealProgram {

// One received seal, drawn as a small seal image; it glows while the
// pointer is over it.
class TfrmSelosControleGrid : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kWidth = 221;
  static constexpr int kHeight = 146;
  static TfrmSelosControleGrid* New(QWidget* AParent, const QString& estado, const QString& portal);

  TfrmSelosControleGrid& SetId(int Id);
  TfrmSelosControleGrid& SetTipo(int Tipo);
  TfrmSelosControleGrid& SetSerie(const QString& Serie);

  int FId = 0;
  int FSeloTipo = 0;
  QString FSeloSerie;
  QGraphicsDropShadowEffect* glow;
  QMenu* menu;
  QAction* acPegarSelo;

  // The type and caption lines as drawn.
  QString TipoLine() const;
  QString CaptionLine() const;
  // Where the caption goes (between the type line and the seal's frame) and
  // the font it is drawn in: size 8, smaller for a caption of three lines,
  // so that every caption fits its box.
  static QRect CaptionBox();
  static QFont CaptionFont(const QString& caption);

  // "Pegar selo": makes the seal image of the tile's type, and frees it.
  void PegarSelo();

 signals:
  // A seal image was made for the tile ("Pegar selo").
  void SeloPego(int id);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  TfrmSelosControleGrid(QWidget* parent, const QString& estado, const QString& portal);
  QString estado_, portal_;
};

class TfrmSelosControle : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSelosControle(QWidget* parent = nullptr);
  static TfrmSelosControle* New(QWidget* parent = nullptr);

  QLabel* lbTitulo;
  QLineEdit* edtSolicitacao;
  QSpinBox* edtTipo;
  QLineEdit* edtSerieInicial;
  QLineEdit* edtSerieFinal;
  QPushButton* btListar;
  QPushButton* btFazerPedido;
  QScrollArea* sbSelos;
  QWidget* pnSelos;  // the flow panel of the tiles

  void Listar();
  QList<TfrmSelosControleGrid*> Tiles() const;

 private:
  QString estado_;
};

}  // namespace SealProgram
