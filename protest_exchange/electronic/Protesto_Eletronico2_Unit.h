/*
 * Declares a dialog with one group of widgets and one row list for each kind of file it handles:
 * remittance, withdrawal, cancellation and return. The row lists are plain vectors and the grids
 * are plain QTableWidget objects, so nothing links the two. After a list changes, its grid shows
 * the old cells until they are filled again. Withdrawals and cancellations share one row type,
 * which is why a single display method takes both the grid and the rows.
 */
#pragma once
// The protest office's desk for electronic titles: distributed remittances
// in ("Remessa"), withdrawal and cancellation requests ("Desistência",
// "Cancelamento") and return files out ("Retorno").
#include <QDialog>
#include <functional>
#include <vector>

#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "protest_exchange/electronic/CraRetorno.h"
#include "protest_exchange/electronic/RetornoEletronico.h"
#include "protest_exchange/electronic/SolicitacoesCra.h"

// Forward declarations are enough here because these types appear only as pointers and references;
// a source that calls their members needs the full headers.
class DbConnection;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TImage;

class TProtesto_Eletronico2 : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_Eletronico2(QWidget* parent = nullptr, DbConnection* connection = nullptr);

  // The picker of a file to read (tests answer it); empty: cancelled.
  static std::function<QString(const QString& objectName)> EscolherArquivo;
  // The return model's settings, dialogs and upload; the program's by default.
  static std::function<CraRetornoAmbiente()> AmbienteRetorno;

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QTabWidget* PageControl1;
  // Remessa
  QTableWidget* DBGridDv;
  QPushButton* btRmConfirmar;
  QPushButton* btRmDownload;
  QPushButton* btRmCancelar;
  QPushButton* btRmArquivo;
  // Desistência
  QWidget* PnDesistencia;
  QTableWidget* DBGrid1;
  QPushButton* btDpArquivo;
  QPushButton* btDpConfirmar;
  QPushButton* btDpCancelar;
  QPushButton* btDpDownload;
  // Cancelamento
  QTableWidget* DBGrid3;
  QPushButton* btCaDownload;
  QPushButton* btCaConfirmar;
  QPushButton* btCaCancelar;
  QPushButton* btCaArquivo;
  // Retorno
  QComboBox* cbApresentante;
  QPushButton* btRtGerar;
  QPushButton* btRtEstornar;
  QTableWidget* DBGrid2;
  QFrame* PnRodape;
  QLabel* lbSaldo;
  QPushButton* btRtRefazer;
  QPushButton* btRtAdicionar;

  std::vector<TituloRemessa> ClientDS_RM;
  std::vector<TituloSolicitacao> ClientDS_DP;
  std::vector<TituloSolicitacao> ClientDS_CA;
  std::vector<TituloRetorno> ClientDS_RT;

  void FormCreate();
  void btRmArquivoClick();
  void btRmDownloadClick();
  void btRmConfirmarClick();
  void btRmCancelarClick();
  void Corrigir();
  void btDpArquivoClick();
  void btDpDownloadClick();
  void btDpConfirmarClick();
  void btCaArquivoClick();
  void btCaDownloadClick();
  void btCaConfirmarClick();
  void btCaCancelarClick();
  void cbApresentanteChange();
  void btRtGerarClick();
  void btRtEstornarClick();
  void btRtRefazerClick();
  void Exportar();
  void DBGrid2CellClick(int row, int column);
  void DBGrid2TitleClick(int column);
  void PreencherApresentantes();

 protected:
  // Sees events only from objects on which this dialog was installed as a filter; returning true
  // stops the event there.
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  DbConnection& db() const;
  QString usuario() const;
  int escritorio() const;
  void mostrarRemessa();
  void mostrarSolicitacoes(QTableWidget* grid, const std::vector<TituloSolicitacao>& rows);
  void mostrarCancelamentosLidos();
  void mostrarRetorno();
  void atualizarRepasse(const Money& valor);
  void botoes();
  // The body is not in the header, so it must be visible in the source that instantiates it.
  template <class F>
  void guarded(F&& f);
  // Not owned: no destructor is declared, so closing the dialog leaves the connection alive. The
  // constructor's default is null.
  DbConnection* connection_;
};

void InstallElectronicProtestWindows();
