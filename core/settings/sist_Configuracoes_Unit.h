#pragma once
// The office settings form "Configurações": one control per settings code
// (named after it), the attendance sectors, the logo, the advanced key/value
// grid and the layout model of the printed documents.
#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TImage;
class TPanelButton;

class Tsist_Configuracoes : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Configuracoes(QWidget* parent = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QTabWidget* PageControl1;
  QLabel* CADGRLEST;
  QLabel* CADGRLLOG;
  QPushButton* btRelatorio;
  QPushButton* btFonte;
  QTableWidget* DBGridSetores;
  QPushButton* btSetorIMG;
  QPushButton* btSetorCOR;
  QTableWidget* ValueListEditor1;
  TPanelButton* btConfirmar;
  TPanelButton* btCancelar;

  // The control of a code.
  QWidget* control(const QString& code) const;
  // The text a control would save for its code.
  QString valueOf(const QString& code) const;
  void setValueOf(const QString& code, const QString& stored);

  void FormCreate();
  void btConfirmarClick();
  void CADGRLLOGDblClick();
  void btFonteClick();
  void btSetorIMGClick();
  void btSetorCORClick();
  void btRelatorioClick();
  void ValueListEditorFind();
  // Writes every code, the sectors and the advanced grid; throws on the first failure.
  void Salvar();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* buildPage(const QString& page);
  // Stored protected values that could not be opened, kept unless retyped.
  QHash<QString, QString> unreadable_;
};

namespace ConfiguracoesSeams {
// Runs the main window's log-off after a save (unset: nothing).
extern std::function<void()> Logoff;
// The report designer on a layout model: edits the template bytes and its
// title; false when it is not available.
extern std::function<bool(QByteArray& xmlreport, QString& titulo)> DesignLayoutModel;
// File pickers (tests replace them): an empty name means cancelled.
extern std::function<QString(const QString& filter)> PickFile;
// Colour and font dialogs: false when cancelled.
extern std::function<bool(unsigned& rgb)> PickColor;
extern std::function<bool(QString& family, int& points)> PickFont;
}  // namespace ConfiguracoesSeams

// The permission that opens the settings to a user who is not MASTER.
inline const QString kConfiguracoesPermission = QStringLiteral("SISCT10002");
bool MayOpenConfiguracoes();
// For the frame's dialog registry; throws when the authorisation is refused.
Tsist_Configuracoes* CreateConfiguracoes();
