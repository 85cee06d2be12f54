#pragma once
// The seal stock window "Cadastro de Selos" and its range dialog, with the
// registration, reversal and write-off that the seal picker reuses.
#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TImage;
class TMaskEdit;
class TPanelButton;

// Rights of the seal stock (permission codes; the consult right of the code
// is the right to do it).
namespace SealRights {
inline constexpr const char* kRegister = "CXSEL00001";  // register a series
inline constexpr const char* kReverse = "CXSEL00002";   // reverse a registration
inline constexpr const char* kWriteOff = "CXSEL00003";  // write seals off
// The logged-in user holds the right, or a user who holds it authorises
// through the permission dialog.
bool granted(const QString& code);
}  // namespace SealRights

class TCaixa_Selos_CadastroCadastrar : public QDialog {
  Q_OBJECT
 public:
  explicit TCaixa_Selos_CadastroCadastrar(QWidget* parent = nullptr);
  bool Resposta = false;

  QLabel* Label1;
  QSpinBox* Tipo;
  TMaskEdit* Espelho1;
  TMaskEdit* Numero1;
  TMaskEdit* Espelho2;
  TMaskEdit* Numero2;
  QSpinBox* SpinEdit2;
  QPushButton* btOk;
  QPushButton* btCancelar;

  // The number fields without the mask's blanks.
  QString numero1() const;
  QString numero2() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

// The result of a registration started from the stock window or the picker.
enum class SealSeriesOutcome { Cancelled, UsedStop, Reversed, NotReversed, Refused, Registered, Failed };
// The range registration: the dialog, the used-seal stop (its rows in
// `usedRows`, thirteen texts each), the question on seals already in stock
// and their reversal, or the insert of the series (tagged from the window).
SealSeriesOutcome RegisterSealSeries(bool tagged, QList<QStringList>* usedRows);

enum class SealWriteOffOutcome { Cancelled, NotFound, Asked };
// The write-off: type and range asked, the count, the question and the delete.
SealWriteOffOutcome WriteOffSeals();

class TCaixa_Selos_Cadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TCaixa_Selos_Cadastro(QWidget* parent = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QTableWidget* DBGrid1;
  QGroupBox* Filtro;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QPushButton* btBuscar;
  TPanelButton* form_btNovaSeq;
  TPanelButton* form_btBaixar;
  TPanelButton* form_btFechar;

  void btBuscarClick();
  void btCadastrarClick();
  void btBaixarClick();
  // Rows of thirteen texts in the list; the first becomes current.
  void setRows(const QList<QStringList>& rows);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// The list rows of a query of the thirteen columns, every value as text.
QList<QStringList> SealListRows(const QString& sql);
// What the list shows of a value of the column (formats of the used-seal record).
QString SealListDisplay(int column, const QString& value);

// Registers the stock window for the top menu's "Estoque de Selos".
void InstallSealWindows();
