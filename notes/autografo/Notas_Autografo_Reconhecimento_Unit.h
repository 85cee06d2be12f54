#pragma once
// The recognition list "Reconhecimento de Firma": the signatures of one
// document gathered from the card register, their presence-book pages and
// the confirmation that records them and prints the stamp.
#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

#include "notes/autografo/Reconhecimento.h"

class QFrame;
class QLabel;
class QTableWidget;
class TImage;
class TPanelButton;

namespace ReconhecimentoJanela {
// The window's place from [LAYOUT] "000001" ("LLLLLL.TTTTTT"), clamped into
// the main window; bottom right when the text is missing or unreadable.
QPoint Posicao(const QString& texto, const QSize& principal, const QSize& propria);
QString TextoPosicao(const QPoint& p);
}  // namespace ReconhecimentoJanela

class TNotas_Autografo_Reconhecimento : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Autografo_Reconhecimento(QWidget* parent = nullptr);

  QList<RecEntry> RecCDS;
  int Atual = -1;  // the current entry

  QTableWidget* DBGrid;
  TImage* btConfirmar;
  TImage* btLimpar;
  TPanelButton* btLvPresenca;
  QLabel* lbConfigurar;
  QFrame* PnTitulo;

  // The kind picker and the seal picker; tests put their own in.
  std::function<int(int cardId)> Forma;
  Reconhecimento::PickSeals Selos;
  // Prints a recorded key's stamp (the card window's Imprimir).
  std::function<void(const QString& chave)> Imprimir;

  // Insert/F8 of the card window for its current card.
  void Adicionar(int id, int numero, const QString& nome, const QString& tipo, const QDate& abertura, int anos);
  void Limpar();
  void LvPresenca();
  // Records the list; the key recorded, or empty.
  QString Confirmar();
  void Configurar();
  void Posicionar();
  void GuardarPosicao();

 signals:
  void listaAlterada(int entradas);

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
};
