#pragma once
// The act catalogue list: the rows valid today, searched by code or
// description; Enter or a double click picks an act code. A row can be
// edited or duplicated in a name–value editor and saved.
#include <QDialog>
#include <QStringList>

class DbConnection;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TImage;

class TAtd_AtoBusca : public QDialog {
  Q_OBJECT
 public:
  // Reads the catalogue on the connection given (none: the data module's).
  explicit TAtd_AtoBusca(QWidget* parent = nullptr, DbConnection* connection = nullptr);

  QString vCodigo;  // the act code picked, empty when none

  QWidget* PnGrid;
  QLineEdit* edBusca;
  QTableWidget* atos;
  QWidget* PnCadastro;
  QTableWidget* vlCadastro;
  QPushButton* btDuplicar;
  QPushButton* btEditar;
  QPushButton* btFechar;
  QPushButton* btSalvar;
  QPushButton* btCancelar;
  TImage* ImgClose;

  void Carregar();
  void btEditarClick();
  void btDuplicarClick();
  void btSalvarClick();
  void btCancelarClick();
  // Rows of the list as loaded (display texts, one per column).
  const QList<QStringList>& Linhas() const { return rows_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void showGrid();
  void openEditor(bool duplicate);
  void filter();
  void pick();
  bool mayEdit();
  DbConnection& db();
  DbConnection* connection_;
  QList<QStringList> rows_;
};
