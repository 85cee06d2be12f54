#pragma once
// "Protesto de Títulos - Administrativo": one title looked up by its protocol
// number, the panel of its state, and the corrections a supervisor makes:
// the state's data, undoing the last step, setting an entered title aside as
// irregular, replacing a seal. "Confirmar" stores the title and its audit row
// as one unit.
#include <QDialog>
#include <QHash>
#include <QStringList>

class DbConnection;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TImage;

class TProtesto_Administrativo : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_Administrativo(DbConnection* db = nullptr, QWidget* parent = nullptr);
  ~TProtesto_Administrativo() override;

  QLineEdit* edProtocolo;  // DBTnumero
  QPushButton* btFind;
  QLabel* lbSituacao;      // DBTsituacao
  QLineEdit* edPedidoDV;
  QPushButton* PngSpeedButton2;
  QComboBox* cbIrregularidade;  // DBTir_irregularidade
  QPushButton* btSalvar1;
  QPushButton* form_btDesfazer;
  QPushButton* form_btCancelar;
  QPushButton* btFechar1;
  TImage* Image4;
  QHash<QString, QGroupBox*> Paineis;  // by state
  QLabel* lbCaPtLivro;
  QLabel* lbCaPtFolha;
  QLabel* lbCaPtLado;
  QLabel* lbCaPtData;
  QLabel* lbCaPtSelo;

  // The control of a column (lower case), or null.
  QWidget* campo(const QString& coluna) const;
  QString texto(const QString& coluna) const;
  void setTexto(const QString& coluna, const QString& valor);

  void btFindClick();
  void form_btCancelarClick();
  void btSalvar1Click();
  void form_btDesfazerClick();
  void PngSpeedButton2Click();
  void BTClick(const QString& coluna);
  void Atualizar();

  // Asks for the right to open the window; false: it must not open.
  static bool PodeAbrir();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  DbConnection& Connection() const;
  void limparPainel(const QString& painel);
  void liberarSelos();
  DbConnection* db_;
  QHash<QString, QWidget*> campos_;
  QHash<QString, QString> carregados_;
  QHash<QString, QString> exibidos_;   // what each field showed when the title was read
  QHash<QString, QString> reservados_;  // column -> seal reserved for it
  qint64 id_ = 0;
};
