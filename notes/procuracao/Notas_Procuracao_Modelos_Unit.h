#pragma once
// The text models of the powers "    Procuração [ Modelos ]": named texts the
// clerk keeps and picks for the powers of a power of attorney.
#include <QDialog>
#include <QVector>

class QComboBox;
class QPlainTextEdit;
class QToolBar;
class DbConnection;
class TImage;
class TPanelButton;

struct ModeloProcuracao {
  int id = 0;
  QString titulo;
  QString redacao;
};

namespace ModelosProcuracao {
// Every model in title order.
QVector<ModeloProcuracao> Listar(DbConnection& db);
// A new model with a new record key; returns its id.
int Criar(DbConnection& db, const QString& titulo);
void Gravar(DbConnection& db, int id, const QString& redacao);
void Apagar(DbConnection& db, int id);
}  // namespace ModelosProcuracao

class TNotas_Procuracao_Modelos : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Procuracao_Modelos(DbConnection& db, QWidget* parent = nullptr);

  bool ok = false;
  bool updating = false;
  QVector<ModeloProcuracao> Modelos;

  TImage* form_ImgClose;
  QComboBox* cbTitulo;
  TPanelButton* btNovo;
  TPanelButton* btApagar;
  TPanelButton* btSalvar;
  TPanelButton* btCancelar;
  TPanelButton* btSelecionarModelo;
  QToolBar* ToolModelo;
  QPlainTextEdit* edRedacao;

  // False when there is no model even after asking for one: nothing to show.
  bool Carregar();
  void NovoModelo();
  void Salvar();
  void Cancelar();
  void Apagar();
  void SelecionarModelo();
  void Mostrar(int index);
  bool Editando() const;
  // The text shown (unsaved edits included).
  QString Texto() const;

 private:
  void estadoNavegacao();
  void estadoEdicao();
  DbConnection& db_;
};

// Opens the models; true with the chosen text when the clerk selected one.
bool SelecionarModeloProcuracao(DbConnection& db, QString& texto, QWidget* parent = nullptr);
