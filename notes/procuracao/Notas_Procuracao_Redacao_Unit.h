#pragma once
// The drafting window "    Procuração [ Redação ]": the deed and its copy
// assembled from the parties, edited on A4 pages, stored, reopened, printed
// and finalised.
#include <QDate>
#include <QDialog>

#include "notes/procuracao/ProcuracaoDocumento.h"
#include "notes/procuracao/ProcuracaoTexto.h"

class QLabel;
class QStackedWidget;
class QToolBar;
class DbConnection;
class TImage;
class TPanelButton;
class TProcuracaoEditor;

class TNotas_Procuracao_Redacao : public QDialog {
  Q_OBJECT
 public:
  enum TStatus { CONFECCAO, FINALIZACAO, IMPRESSAO };
  explicit TNotas_Procuracao_Redacao(DbConnection& db, QWidget* parent = nullptr);

  QString ID;
  TStatus Status = CONFECCAO;
  DadosProcuracao Dados;  // Outorgantes, Outorgados, Testemunhas and the four flags
  QDate Fdata_traslado;
  QString Fescrevente_nome;
  QString Fescrevente_funcao;
  FonteRedacao Fonte;

  TImage* form_ImgClose;
  QLabel* pnPaginacao;
  TPanelButton* btSalvar;
  TPanelButton* btRemontar;
  TPanelButton* btProcuracao;
  TPanelButton* btTraslado;
  TPanelButton* btImprimir;
  QStackedWidget* Paginas;
  TProcuracaoEditor* RichProcuracao;
  TProcuracaoEditor* RichTraslado;
  QToolBar* ToolProcuracao;
  QToolBar* ToolTraslado;

  void Montar_CarregarDados();
  void Montar_Redacao();
  void Montar_Salvar();
  void Reabrir();
  bool Imprimir(int Relatorio, int& Paginas, bool Visible);
  bool Montar_Finalizar();
  static int SubstituirMarcador(TProcuracaoEditor* editor, const QString& marcador, const QString& valor);
  bool Modificado() const;
  void MostrarProcuracao(bool procuracao);

 protected:
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QToolBar* toolbar(TProcuracaoEditor* editor, const QString& name);
  void changed();
  DbConnection& db_;
};

// Opens the drafting of power of attorney `id` from the register: a never
// finalised one is assembled, stored and finalised first (nothing shown when
// the finalisation is cancelled), a finalised one reopened. True when it
// ended finalised.
bool AbrirRedacaoProcuracao(DbConnection& db, int id, QWidget* parent = nullptr);
