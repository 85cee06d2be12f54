#pragma once
// The choice dialog: a few alternatives as large icons with captions; one
// click (or the digit of its position) chooses.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QListWidget;
class TImage;

// The icon of a report kind: MISTO 0, LISTA 1, FICHA 2, RECIBO 3, CERTIDÃO 4, LIVRO 5, other 0.
int ReportKindIcon(const QString& tipo);
// The statement that reads the reports of the ids in their order; the ids
// are the parameters :id0, :id1, ...
QString ChooseReportSQL(int count);
// The ten icons (68 x 68): report kinds 0-5, person, floppy disk, bank, emblem.
QPixmap ChoiceIcon(int index);

class Tsist_KernelMSGiTEM : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_KernelMSGiTEM(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void addItem(const QString& caption, int icon);

  int Resultado = -1;
  QFrame* PnTitulo;
  QFrame* Panel1;
  QListWidget* ListView1;
  TImage* form_ImgClose;

 protected:
  void keyPressEvent(QKeyEvent* e) override;  // FormKeyPress
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool digitKey(const QKeyEvent* e);
  void ListView1SelectItem();
  void choose(int index);
};

int ChooseItem(const QString& Titulo, const QStringList& Itens, const QList<int>& Icones);
int ChooseReport(const QString& Titulo, const QList<int>& Ids);
