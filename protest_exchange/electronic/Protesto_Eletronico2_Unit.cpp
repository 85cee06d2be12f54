/*
 * Runs the dialog for electronic protest titles, one tab per exchange: incoming titles, withdrawal
 * requests, cancellation requests and the return file for a presenter. Each tab works the same
 * way: a file or download fills a ClientDS_ vector, a mostrar method copies that vector into the
 * grid, and the confirm or generate button hands the vector to the exchange code, which does the
 * database work. The vectors are the state and the grids only mirror them, so a change to a vector
 * has to be followed by its mostrar method, which also refreshes the buttons through botoes. Most
 * handlers run inside guarded, which turns an exception into a message box.
 */
#include "protest_exchange/electronic/Protesto_Eletronico2_Unit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Tipos.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/HeaderFit.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest_exchange/CraSite.h"
#include "protest_exchange/ui/FrameworkDialogs.h"

namespace {

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

// The grid starts with no rows and one column per title. Editing is switched off because the cells
// are copies of the vectors; text typed into a cell would reach neither the vector nor the
// database.
QTableWidget* grid(const QString& name, const QStringList& titles, QWidget* parent) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(titles);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setAlternatingRowColors(true);
  g->verticalHeader()->hide();
  // "Devedor [CPF/CNPJ]" and its like read whole at the default column width.
  WidenSectionsToTitles(g->horizontalHeader());
  return g;
}

// Fills one row from the left. The row must already exist, so callers set the row count first. The
// table takes ownership of each new item and deletes the one it replaces, so refilling a grid does
// not leak.
void put(QTableWidget* g, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) g->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// An invalid date gives an empty cell, which is how a title without that date appears in the
// grids.
QString dmy(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
// Pads with zeros on the left to six digits without cutting longer numbers: 42 gives "000042" and
// 1234567 stays as it is. Callers that convert text with toLongLong get 0 for non-numeric text,
// shown as "000000".
QString seis(qint64 n) { return QString::number(n).rightJustified(6, u'0'); }

// Returns the path of one existing file, or an empty string when the dialog is cancelled; callers
// treat empty as "do nothing". The object name differs per caller, so each use of the dialog can
// be told apart.
QString abrirArquivo(const QString& objectName) {
  QFileDialog dialog(nullptr);
  dialog.setObjectName(objectName);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilter(QStringLiteral("Arquivos texto (*.*)"));
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

// Builds the folder CRA/yyyy-MM-dd under the configured download root, or under the program's
// folder when no root is set. mkpath creates missing parents and accepts a folder that already
// exists, so repeated downloads on one day share it.
QString pastaDoDia() {
  const CraSiteAddresses a = ReadCraSiteAddresses();
  const QString raiz = a.downloadRoot.isEmpty() ? QCoreApplication::applicationDirPath() : a.downloadRoot;
  const QString pasta = QDir(raiz).filePath(QStringLiteral("CRA/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  QDir().mkpath(pasta);
  return pasta;
}

}  // namespace

// Both hooks are static and replaceable, so they apply to every instance of the window. A
// replacement for this one has to keep the convention that an empty string means cancelled.
std::function<QString(const QString&)> TProtesto_Eletronico2::EscolherArquivo = abrirArquivo;
// Called anew for each return generated, so the settings and the user name are those of that
// moment and not of the opening of the window. The user set here replaces whatever doPrograma put
// in usuario.
std::function<CraRetornoAmbiente()> TProtesto_Eletronico2::AmbienteRetorno = [] {
  CraRetornoAmbiente a = CraRetornoAmbiente::doPrograma();
  a.usuario = sist_DModule ? sist_DModule->UsuarioNick : QString();
  return a;
};

// Builds the widgets tab by tab, connects them and calls FormCreate last. That order matters:
// FormCreate reaches botoes, which touches buttons of several tabs, so all of them must exist by
// then. A null connection is allowed and makes db() use the default one.
TProtesto_Eletronico2::TProtesto_Eletronico2(QWidget* parent, DbConnection* connection)
    : QDialog(parent), connection_(connection) {
  setObjectName(QStringLiteral("Protesto_Eletronico2"));
  setWindowTitle(QStringLiteral("Protesto [Eletrônico]"));
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Módulo de Protesto Eletrônico"), &form_ImgClose,
                                          {.spacing = -1, .titlePanel = &PnTitulo});
  resize(1000, 620);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  root->addWidget(PageControl1, 1);

  // Remessa
  auto* tRm = new QWidget;
  tRm->setObjectName(QStringLiteral("TabRemessa"));
  auto* lRm = new QVBoxLayout(tRm);
  auto* bRm = new QHBoxLayout;
  btRmConfirmar = button(QStringLiteral("btRmConfirmar"), QStringLiteral("Confirmar"), tRm);
  btRmDownload = button(QStringLiteral("btRmDownload"), QStringLiteral("Download"), tRm);
  btRmCancelar = button(QStringLiteral("btRmCancelar"), QStringLiteral("Cancelar"), tRm);
  btRmArquivo = button(QStringLiteral("btRmArquivo"), QStringLiteral("Arquivo"), tRm);
  for (auto* b : {btRmConfirmar, btRmDownload, btRmCancelar, btRmArquivo}) bRm->addWidget(b);
  bRm->addStretch(1);
  lRm->addLayout(bRm);
  // These titles and the cells written by mostrarRemessa are matched by position only, so a column
  // added, removed or moved here needs the same change there.
  DBGridDv = grid(QStringLiteral("DBGridDv"),
                  {QStringLiteral("Distribuição"), QStringLiteral("Espécie"), QStringLiteral("Nº Título"),
                   QStringLiteral("Emissão"), QStringLiteral("Vencimento"), QStringLiteral("Valor"),
                   QStringLiteral("Saldo"), QStringLiteral("Devedor [CPF/CNPJ]"), QStringLiteral("Devedor"),
                   QStringLiteral("Apresentante [CPF/CNPJ]"), QStringLiteral("Cedente [Agência/Código]")},
                  tRm);
  lRm->addWidget(DBGridDv, 1);
  PageControl1->addTab(tRm, QStringLiteral("Remessa"));
  connect(btRmArquivo, &QPushButton::clicked, this, [this] { guarded([this] { btRmArquivoClick(); }); });
  connect(btRmDownload, &QPushButton::clicked, this, [this] { guarded([this] { btRmDownloadClick(); }); });
  connect(btRmConfirmar, &QPushButton::clicked, this, [this] { guarded([this] { btRmConfirmarClick(); }); });
  connect(btRmCancelar, &QPushButton::clicked, this, [this] { btRmCancelarClick(); });

  // Shared by the withdrawal and cancellation grids, which are both filled by mostrarSolicitacoes.
  // The order must match the cells written there, because nothing but the position links a title
  // to its value.
  const QStringList titulos{QStringLiteral("Id"), QStringLiteral("Número"), QStringLiteral("Data"),
                            QStringLiteral("Espécie"), QStringLiteral("Vencimento"), QStringLiteral("Nº Título"),
                            QStringLiteral("Valor"), QStringLiteral("Apresentante [Nome]"),
                            QStringLiteral("Devedor [Nome]"), QStringLiteral("Situação"),
                            QStringLiteral("Distribuicao")};
  // Desistência
  PnDesistencia = new QWidget;
  PnDesistencia->setObjectName(QStringLiteral("PnDesistencia"));
  // Lets eventFilter see mouse presses on the bare area of this page, which is where the Ctrl+Alt
  // click for the correction file is caught.
  PnDesistencia->installEventFilter(this);
  auto* lDp = new QVBoxLayout(PnDesistencia);
  auto* bDp = new QHBoxLayout;
  btDpArquivo = button(QStringLiteral("btDpArquivo"), QStringLiteral("Arquivo"), PnDesistencia);
  btDpConfirmar = button(QStringLiteral("btDpConfirmar"), QStringLiteral("Confirmar"), PnDesistencia);
  btDpCancelar = button(QStringLiteral("btDpCancelar"), QStringLiteral("Cancelar"), PnDesistencia);
  btDpDownload = button(QStringLiteral("btDpDownload"), QString(), PnDesistencia);
  btDpDownload->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btDpDownload->setToolTip(QStringLiteral("Baixar arquivo DP"));
  for (auto* b : {btDpArquivo, btDpConfirmar, btDpCancelar, btDpDownload}) bDp->addWidget(b);
  bDp->addStretch(1);
  lDp->addLayout(bDp);
  DBGrid1 = grid(QStringLiteral("DBGrid1"), titulos, PnDesistencia);
  lDp->addWidget(DBGrid1, 1);
  PageControl1->addTab(PnDesistencia, QStringLiteral("Desistência"));
  connect(btDpArquivo, &QPushButton::clicked, this, [this] { guarded([this] { btDpArquivoClick(); }); });
  connect(btDpDownload, &QPushButton::clicked, this, [this] { guarded([this] { btDpDownloadClick(); }); });
  connect(btDpConfirmar, &QPushButton::clicked, this, [this] { guarded([this] { btDpConfirmarClick(); }); });
  // Runs without guarded because it only empties the list and redraws. The redraw also brings the
  // Arquivo button back, through botoes.
  connect(btDpCancelar, &QPushButton::clicked, this, [this] {
    ClientDS_DP.clear();
    mostrarSolicitacoes(DBGrid1, ClientDS_DP);
  });

  // Cancelamento
  auto* tCa = new QWidget;
  tCa->setObjectName(QStringLiteral("TabCancelamento"));
  auto* lCa = new QVBoxLayout(tCa);
  auto* bCa = new QHBoxLayout;
  btCaDownload = button(QStringLiteral("btCaDownload"), QStringLiteral("Download"), tCa);
  btCaConfirmar = button(QStringLiteral("btCaConfirmar"), QStringLiteral("Confirmar"), tCa);
  btCaCancelar = button(QStringLiteral("btCaCancelar"), QStringLiteral("Cancelar"), tCa);
  btCaArquivo = button(QStringLiteral("btCaArquivo"), QStringLiteral("Carrregar Arquivo"), tCa);
  for (auto* b : {btCaDownload, btCaConfirmar, btCaCancelar, btCaArquivo}) bCa->addWidget(b);
  bCa->addStretch(1);
  lCa->addLayout(bCa);
  DBGrid3 = grid(QStringLiteral("DBGrid3"), titulos, tCa);
  lCa->addWidget(DBGrid3, 1);
  PageControl1->addTab(tCa, QStringLiteral("Cancelamento"));
  connect(btCaArquivo, &QPushButton::clicked, this, [this] { guarded([this] { btCaArquivoClick(); }); });
  connect(btCaDownload, &QPushButton::clicked, this, [this] { guarded([this] { btCaDownloadClick(); }); });
  connect(btCaConfirmar, &QPushButton::clicked, this, [this] { guarded([this] { btCaConfirmarClick(); }); });
  connect(btCaCancelar, &QPushButton::clicked, this, [this] { btCaCancelarClick(); });

  // Retorno
  auto* tRt = new QWidget;
  tRt->setObjectName(QStringLiteral("TabRetorno"));
  auto* lRt = new QVBoxLayout(tRt);
  auto* bRt = new QHBoxLayout;
  auto* lbSel = new QLabel(QStringLiteral("Selecione o apresentante ->"), tRt);
  lbSel->setObjectName(QStringLiteral("lbApresentante"));
  cbApresentante = new QComboBox(tRt);
  cbApresentante->setObjectName(QStringLiteral("cbApresentante"));
  cbApresentante->setMinimumWidth(300);
  btRtGerar = button(QStringLiteral("btRtGerar"), QStringLiteral("Gerar Retorno"), tRt);
  btRtEstornar = button(QStringLiteral("btRtEstornar"), QStringLiteral("Estornar"), tRt);
  auto* hint = new QLabel(QStringLiteral("* para exportar click com o botão direito"), tRt);
  hint->setObjectName(QStringLiteral("lbExportar"));
  for (QWidget* w : std::initializer_list<QWidget*>{lbSel, cbApresentante, btRtGerar, btRtEstornar, hint}) bRt->addWidget(w);
  bRt->addStretch(1);
  lRt->addLayout(bRt);
  // The empty first title belongs to the tick column. The remaining titles come from
  // RetornoEletronico::Colunas, the same list that mostrarRetorno walks for the cells, so both
  // stay in step when a column is added there.
  QStringList rt{QStringLiteral("")};
  for (const ColunaRetorno& c : RetornoEletronico::Colunas()) rt << QString::fromUtf8(c.titulo);
  DBGrid2 = grid(QStringLiteral("DBGrid2"), rt, tRt);
  DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
  DBGrid2->setColumnWidth(0, 24);
  lRt->addWidget(DBGrid2, 1);
  PnRodape = new QFrame(tRt);
  PnRodape->setObjectName(QStringLiteral("PnRodape"));
  auto* lRod = new QHBoxLayout(PnRodape);
  lbSaldo = new QLabel(PnRodape);
  lbSaldo->setObjectName(QStringLiteral("lbSaldo"));
  btRtRefazer = button(QStringLiteral("btRtRefazer"), QStringLiteral("Refazer"), PnRodape);
  btRtAdicionar = button(QStringLiteral("btRtAdicionar"), QStringLiteral("Adicionar titulo pendente"), PnRodape);
  lRod->addWidget(lbSaldo, 1);
  lRod->addWidget(btRtRefazer);
  lRod->addWidget(btRtAdicionar);
  lRt->addWidget(PnRodape);
  PageControl1->addTab(tRt, QStringLiteral("Retorno"));
  // activated fires only when the user picks an entry, even the one already shown. Filling the box
  // in PreencherApresentantes therefore starts no query, and picking the same presenter again
  // reloads its titles.
  connect(cbApresentante, &QComboBox::activated, this, [this] { guarded([this] { cbApresentanteChange(); }); });
  connect(btRtGerar, &QPushButton::clicked, this, [this] { guarded([this] { btRtGerarClick(); }); });
  connect(btRtEstornar, &QPushButton::clicked, this, [this] { guarded([this] { btRtEstornarClick(); }); });
  connect(btRtRefazer, &QPushButton::clicked, this, [this] { guarded([this] { btRtRefazerClick(); }); });
  connect(DBGrid2, &QTableWidget::cellClicked, this, &TProtesto_Eletronico2::DBGrid2CellClick);
  connect(DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, &TProtesto_Eletronico2::DBGrid2TitleClick);
  connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QMenu menu(this);
    QAction* a = menu.addAction(QStringLiteral("Exportar"));
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // the grid. exec returns null when the menu is dismissed, which never equals the action, so
    // nothing is exported then.
    if (menu.exec(DBGrid2->viewport()->mapToGlobal(p)) == a) guarded([this] { Exportar(); });
  });
  FormCreate();
}

// Looked up on each call, so a window without its own connection follows whatever
// DefaultConnection returns at that moment.
DbConnection& TProtesto_Eletronico2::db() const { return connection_ ? *connection_ : DefaultConnection(); }
QString TProtesto_Eletronico2::usuario() const { return sist_DModule ? sist_DModule->UsuarioNick : QString(); }

// Reads the office number from the settings table on each call. A missing row leaves ok false just
// as an empty or non-numeric value does, so all three raise the same error; " 12 " is trimmed and
// gives 12. Callers therefore never go on with a made-up office 0 because of a bad setting.
int TProtesto_Eletronico2::escritorio() const {
  const DbResult r = db().query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADPRTNUM'"));
  bool ok = false;
  const int n = r.rowCount() > 0 ? r.text(0, 0).trimmed().toInt(&ok) : 0;
  if (!ok) throw Exception(QStringLiteral("O número do cartório (CADPRTNUM) não é um número válido."));
  return n;
}

// Runs a handler and shows a std::exception as a message box. Exceptions must not travel out of a
// slot into Qt's event loop, so handlers that touch the database, files or the network are
// connected through this. An exception ends the handler at that point, so each one must leave list
// and grid in agreement before it throws or rethrows.
template <class F>
void TProtesto_Eletronico2::guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void TProtesto_Eletronico2::FormCreate() {
  PageControl1->setCurrentIndex(0);
  ClientDS_RM.clear();
  ClientDS_DP.clear();
  ClientDS_RT.clear();
  mostrarRemessa();
  mostrarSolicitacoes(DBGrid1, ClientDS_DP);
  mostrarSolicitacoes(DBGrid3, ClientDS_CA);
  btCaDownload->setEnabled(true);
  btCaArquivo->setEnabled(true);
  btCaConfirmar->setEnabled(false);
  btCaCancelar->setEnabled(false);
  mostrarRetorno();
  // The window still opens when the presenters cannot be read; the box simply stays without
  // entries. They are read again after a remittance is confirmed.
  try {
    PreencherApresentantes();
  } catch (const std::exception&) {
  }
}

// Derives the button states from whether the vectors are empty. For remittances and withdrawals,
// loading and confirming exclude each other: with rows listed only confirm and cancel show, so a
// second file cannot be loaded over pending rows. The cancellation tab is not handled here; its
// buttons are switched in mostrarCancelamentosLidos and btCaCancelarClick.
void TProtesto_Eletronico2::botoes() {
  const bool rm = !ClientDS_RM.empty();
  btRmDownload->setVisible(!rm);
  btRmArquivo->setVisible(!rm);
  btRmConfirmar->setVisible(rm);
  btRmCancelar->setVisible(rm);
  const bool dp = !ClientDS_DP.empty();
  btDpArquivo->setVisible(!dp);
  btDpConfirmar->setVisible(dp);
  btDpCancelar->setVisible(dp);
  btRtGerar->setEnabled(!ClientDS_RT.empty());
}

void TProtesto_Eletronico2::mostrarRemessa() {
  DBGridDv->setRowCount(int(ClientDS_RM.size()));
  for (int i = 0; i < int(ClientDS_RM.size()); ++i) {
    const TituloRemessa& t = ClientDS_RM[size_t(i)];
    put(DBGridDv, i,
        {seis(t.proc_ds_protocolo().toLongLong()), t.tit_especie_sigla(), t.tit_numero().trimmed(), dmy(t.tit_dtemissao()),
         dmy(t.tit_dtvencimento()), QStringLiteral("R$ ") + t.tit_vr_total().toBrazilianText(2),
         QStringLiteral("R$ ") + t.tit_vr_saldo().toBrazilianText(2), t.dev_cpf_cnpj(), t.dev_nome().trimmed(),
         t.apres_cpf_cnpj(), t.ced_codigo().trimmed()});
  }
  botoes();
}

// Redraws either request grid; g and rows must belong together, DBGrid1 with ClientDS_DP or
// DBGrid3 with ClientDS_CA. The cell order follows the titles list in the constructor.
void TProtesto_Eletronico2::mostrarSolicitacoes(QTableWidget* g, const std::vector<TituloSolicitacao>& rows) {
  g->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const TituloSolicitacao& t = rows[size_t(i)];
    put(g, i,
        {seis(t.id), seis(t.numero), dmy(t.data), t.tit_especie_sigla, t.tit_venc, t.tit_numero,
         QStringLiteral("R$ ") + t.tit_valor.toBrazilianText(2), t.apres_nome, t.dev_nome, t.situacao,
         seis(t.proc_ds_protocolo.toLongLong())});
  }
  botoes();
}

void TProtesto_Eletronico2::mostrarRetorno() {
  DBGrid2->setRowCount(int(ClientDS_RT.size()));
  for (int i = 0; i < int(ClientDS_RT.size()); ++i) {
    const TituloRetorno& t = ClientDS_RT[size_t(i)];
    // Column 0 holds the tick, so the fields of Colunas start at column 1. The click handlers rely
    // on this offset.
    QStringList cells{t.SN ? QStringLiteral("✔") : QString()};
    for (const ColunaRetorno& c : RetornoEletronico::Colunas()) cells << RetornoEletronico::Celula(t, c.campo);
    put(DBGrid2, i, cells);
    // Unselected rows on alternating backgrounds.
    for (int c = 0; c < cells.size(); ++c)
      DBGrid2->item(i, c)->setBackground(i % 2 == 0 ? QColor(0xF8F8F8) : QColor(Qt::white));
  }
  botoes();
}

// Shows the amount in the footer, and hides the whole footer panel unless the amount is above
// zero. The Refazer button sits in that panel and disappears with it.
void TProtesto_Eletronico2::atualizarRepasse(const Money& valor) {
  lbSaldo->setText(RetornoEletronico::TextoRepasse(valor));
  PnRodape->setVisible(valor > Money());
}

// ---- Remessa

void TProtesto_Eletronico2::btRmArquivoClick() {
  const QString f = EscolherArquivo(QStringLiteral("OpenRemessa"));
  if (f.isEmpty()) return;
  ClientDS_RM.clear();
  try {
    ReadCraRemessa(db(), f, ClientDS_RM, escritorio());
  } catch (const ERemessaJaProcessada& e) {
    ClientDS_RM.clear();
    mostrarRemessa();
    ShowMessageBox(e.message());
    return;
  } catch (...) {
    mostrarRemessa();
    throw;
  }
  mostrarRemessa();
  if (ClientDS_RM.empty()) ShowMessageBox(QStringLiteral("    Este arquivo não contém titulos para o cartório!"));
}

void TProtesto_Eletronico2::btRmDownloadClick() {
  const QString pasta = pastaDoDia();
  ClientDS_RM.clear();
  // Declared outside the try block because the refusals in it are shown afterwards. aguarde lives
  // only inside the block, so it is gone, on success or by unwinding, before any message box
  // opens.
  DownloadRemessas d;
  try {
    ThreadMSG_Aguarde aguarde;
    const ExchangeLogin login{GetCadastroValue(QStringLiteral("CADGRLCNP")), GetCadastroValue(QStringLiteral("PRTCRAUSR")),
                              GetCadastroSecret(QStringLiteral("PRTCRASNH"))};
    d = DownloadDistributedFiles(db(), ClientDS_RM, escritorio(), login, ReadCraSiteAddresses(), pasta);
  } catch (...) {
    mostrarRemessa();
    throw;
  }
  mostrarRemessa();
  // Refusals come one box each, before the closing message. That message depends only on whether
  // any title was listed, so a download can report refusals and still end with the success text.
  for (const QString& r : d.recusas) ShowMessageBox(r);
  ShowMessageBox(ClientDS_RM.empty() ? QStringLiteral("    ATENÇÃO\r\r    Não há movimento para este cartório!")
                                     : QStringLiteral("    ATENÇÃO\r\r    Titulos baixados com sucesso!"));
}

// Enters the listed titles into the database. When the setting PRTAPTSEL is SIM, seals are picked
// first and travel with the titles; otherwise selos stays empty. Seals picked here must be
// released on every way out that does not enter the titles, or they would stay reserved for
// nothing.
void TProtesto_Eletronico2::btRmConfirmarClick() {
  if (ClientDS_RM.empty()) {
    ShowMessageBox(QStringLiteral("Nenhum título listado, a operação será cancelada!"));
    return;
  }
  SelosEntrada selos;
  const DbResult sel = db().query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'PRTAPTSEL'"));
  if (sel.rowCount() > 0 && sel.text(0, 0).trimmed().toUpper() == QLatin1String("SIM")) {
    const int n = CraRemessaEletronica::SelosNecessarios(ClientDS_RM);
    if (n > 0) {
      // One empty entry per seal needed asks for n seals in a single selection. The second
      // selection opens only when the first returned exactly n.
      const TArrayString q(n, QString());
      selos.apontamento = SelecionarSelos(q, 5);
      if (selos.apontamento.size() == n) selos.digitalizacao = SelecionarSelos(q, 1);
      // A short selection counts as cancelled and both lists are released, even if one is
      // complete. With n = 3, picking 3 and then 2 releases all 5 and enters nothing. The return
      // comes before the list is cleared, so the titles stay on screen for another try. The
      // numbers 5 and 1 must be the same ones used in the selections.
      if (selos.apontamento.size() != n || selos.digitalizacao.size() != n) {
        Seals::release(db(), 5, selos.apontamento);
        Seals::release(db(), 1, selos.digitalizacao);
        ShowMessageBox(QStringLiteral("Operação cancelada!"));
        return;
      }
    }
  }
  try {
    EntrarCraRemessa(db(), ClientDS_RM, selos);
    ShowMessageBox(QStringLiteral("Arquivo processado com sucesso!"));
  } catch (const std::exception& e) {
    Seals::release(db(), 5, selos.apontamento);
    Seals::release(db(), 1, selos.digitalizacao);
    // The program's own Exception carries its text as a QString; for other standard exceptions
    // what() is read as UTF-8.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + (ex ? ex->message() : QString::fromUtf8(e.what())));
  }
  // Reached after success and after an error alike, so a failed remittance has to be loaded again
  // before it can be confirmed. The presenters are read anew because the entry may have changed
  // which ones the query returns.
  ClientDS_RM.clear();
  mostrarRemessa();
  PreencherApresentantes();
}

void TProtesto_Eletronico2::btRmCancelarClick() {
  ClientDS_RM.clear();
  mostrarRemessa();
}

// Applies a correction file chosen by the user. The file is read whole and passed on as bytes; an
// empty answer from CorrigirCraRemessa ends without a message. It has no button and is reached
// through eventFilter.
void TProtesto_Eletronico2::Corrigir() {
  const QString f = EscolherArquivo(QStringLiteral("OpenCorrecao"));
  if (f.isEmpty()) return;
  QFile file(f);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível abrir o arquivo: ") + f);
  const QString msg = CorrigirCraRemessa(db(), file.readAll());
  if (!msg.isEmpty()) ShowMessageBox(msg);
}

// A mouse press with Ctrl and Alt held on the withdrawal page starts Corrigir. Each modifier is
// tested on its own, so holding Shift as well does not prevent it. Returning true consumes the
// press; everything else goes on to the base class. guarded is needed here too, since an event
// filter is called from Qt's event loop.
bool TProtesto_Eletronico2::eventFilter(QObject* o, QEvent* e) {
  if (o == PnDesistencia && e->type() == QEvent::MouseButtonPress) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if ((m->modifiers() & Qt::ControlModifier) && (m->modifiers() & Qt::AltModifier)) {
      guarded([this] { Corrigir(); });
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// ---- Desistência

void TProtesto_Eletronico2::btDpArquivoClick() {
  const QString f = EscolherArquivo(QStringLiteral("OpenDesistencia"));
  if (f.isEmpty()) return;
  ClientDS_DP.clear();
  const QString aviso = SolicitacoesCra::ReadDPFile(db(), f, ClientDS_DP);
  mostrarSolicitacoes(DBGrid1, ClientDS_DP);
  if (!aviso.isEmpty()) ShowMessageBox(aviso);
}

void TProtesto_Eletronico2::btDpDownloadClick() {
  TArrayString v;
  // Asks for the first day, with yesterday as preset. An empty v means the question was cancelled,
  // and the list on screen is then left alone.
  PerguntarValores(QStringLiteral("Baixar arquivo DP"), {QStringLiteral("Data Inicial")}, {QStringLiteral("99/99/9999")},
                   {10}, {TTipos::tpData}, {QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))},
                   {QString()}, v);
  if (v.isEmpty()) return;
  ClientDS_DP.clear();
  QStringList avisos;
  try {
    ThreadMSG_Aguarde aguarde;
    const QDate inicio = QDate::fromString(v.first(), QStringLiteral("dd/MM/yyyy"));
    if (!inicio.isValid()) throw Exception(QStringLiteral("Data inválida."));
    auto cra = TProtestoCRA::New();
    cra->SetUsuario(GetCadastroValue(QStringLiteral("PRTCRAUSR")));
    cra->SetSenha(GetCadastroSecret(QStringLiteral("PRTCRASNH")));
    QStringList arquivos;
    // Goes through the days that Dias gives for the range from the chosen date to today, and every
    // file read adds to the same ClientDS_DP, so the grid ends up with the requests of all days
    // together. Warnings are collected and shown after the loop, once aguarde is gone.
    for (const QDate& dia : SolicitacoesCra::Dias(inicio, QDate::currentDate())) {
      cra->DownloadDP(dia, arquivos);
      for (const QString& a : arquivos) {
        const QString aviso = SolicitacoesCra::ReadDPFile(db(), a, ClientDS_DP);
        if (!aviso.isEmpty()) avisos << aviso;
      }
    }
  } catch (const std::exception&) {
    mostrarSolicitacoes(DBGrid1, ClientDS_DP);
    throw Exception(QStringLiteral("Ocorreu um erro ao baixar os pedidos de desistência."));
  }
  mostrarSolicitacoes(DBGrid1, ClientDS_DP);
  for (const QString& a : avisos) ShowMessageBox(a);
  FrameworkDialogs::ShowMessage(QStringLiteral("Solicitações baixadas com sucesso."));
}

void TProtesto_Eletronico2::btDpConfirmarClick() {
  try {
    SolicitacoesCra::ConfirmarDesistencia(db(), ClientDS_DP, usuario());
    // Cleared only after ConfirmarDesistencia has returned, so an exception leaves the rows in the
    // list and in the grid.
    ClientDS_DP.clear();
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Arquivo processado com sucesso!"));
  } catch (const std::exception&) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Houve um erro ao processar a solicitação."));
  }
  mostrarSolicitacoes(DBGrid1, ClientDS_DP);
  btDpConfirmar->hide();
  btDpCancelar->hide();
  btDpArquivo->show();
}

// ---- Cancelamento

void TProtesto_Eletronico2::btCaArquivoClick() {
  const QString f = EscolherArquivo(QStringLiteral("OpenCancelamento"));
  if (f.isEmpty()) return;
  QStringList protocolos;
  // A file that cannot be used shows its message and returns before ClientDS_CA is assigned, so
  // the list on screen is unchanged.
  try {
    protocolos = SolicitacoesCra::ProtocolosCancelamento(f);
  } catch (const Exception& e) {
    ShowMessageBox(e.message());
    return;
  }
  ClientDS_CA = SolicitacoesCra::LerCancelamentos(db(), protocolos, false);
  mostrarCancelamentosLidos();
}

void TProtesto_Eletronico2::btCaDownloadClick() {
  QStringList protocolos;
  {
    ThreadMSG_Aguarde aguarde;
    protocolos = DownloadCraCancelamentos(GetCadastroValue(QStringLiteral("PRTCRAUSR")),
                                          GetCadastroValue(QStringLiteral("DSPCRAIBG")));
  }
  ClientDS_CA = SolicitacoesCra::LerCancelamentos(db(), protocolos, true);
  mostrarCancelamentosLidos();
}

// The cancellation requests just read, from a file or the CRA site.
void TProtesto_Eletronico2::mostrarCancelamentosLidos() {
  mostrarSolicitacoes(DBGrid3, ClientDS_CA);
  btCaConfirmar->setEnabled(true);
  btCaCancelar->setEnabled(true);
  if (ClientDS_CA.empty()) {
    ShowMessageBox(QStringLiteral("Não há pedido de cancelamento pendente até o momento."));
  } else {
    ShowMessageBox(QStringLiteral("Pedidos de cancelamento baixados com sucesso!"));
    // With requests listed, both ways of loading are disabled so that a second load cannot replace
    // them unconfirmed. btCaCancelarClick enables them again.
    btCaDownload->setEnabled(false);
    btCaArquivo->setEnabled(false);
  }
}

void TProtesto_Eletronico2::btCaConfirmarClick() {
  // An exception here goes to guarded before the reset, so the requests stay listed and can be
  // confirmed again. After success the cancel handler does the reset, which keeps the button rules
  // in one place.
  SolicitacoesCra::ConfirmarCancelamento(db(), ClientDS_CA, usuario());
  btCaCancelarClick();
  ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Solicitação processada com sucesso!"));
}

// Brings the tab back to its starting state: no rows, loading enabled, confirm and cancel
// disabled. Also called after a confirmation, so it must not ask or tell the user anything.
void TProtesto_Eletronico2::btCaCancelarClick() {
  ClientDS_CA.clear();
  mostrarSolicitacoes(DBGrid3, ClientDS_CA);
  btCaDownload->setEnabled(true);
  btCaArquivo->setEnabled(true);
  btCaConfirmar->setEnabled(false);
  btCaCancelar->setEnabled(false);
}

// ---- Retorno

void TProtesto_Eletronico2::PreencherApresentantes() {
  const QString atual = cbApresentante->currentText();
  cbApresentante->clear();
  cbApresentante->addItems(RetornoEletronico::Apresentantes(db()));
  // addItems on an empty box selects the first entry by itself; -1 removes that selection so no
  // presenter looks chosen without the user's doing. The earlier choice is then restored by its
  // text, and if it is no longer in the list the box stays unselected.
  cbApresentante->setCurrentIndex(-1);
  if (!atual.isEmpty()) cbApresentante->setCurrentText(atual);
}

void TProtesto_Eletronico2::cbApresentanteChange() {
  const QString codigo = RetornoEletronico::CodigoDoItem(cbApresentante->currentText());
  ClientDS_RT = RetornoEletronico::Listar(db(), codigo);
  mostrarRetorno();
  // The footer first shows the SaldoPagos total of the freshly loaded titles; once a tick is
  // changed by a cell click it shows SaldoMarcados instead.
  atualizarRepasse(RetornoEletronico::SaldoPagos(ClientDS_RT));
}

void TProtesto_Eletronico2::DBGrid2CellClick(int row, int column) {
  // The tick of a row is toggled on its number.
  if (column != 1 || row < 0 || row >= int(ClientDS_RT.size())) return;
  ClientDS_RT[size_t(row)].SN = !ClientDS_RT[size_t(row)].SN;
  mostrarRetorno();
  atualizarRepasse(RetornoEletronico::SaldoMarcados(ClientDS_RT));
}

void TProtesto_Eletronico2::DBGrid2TitleClick(int column) {
  if (column != 1) return;
  // Inverts each tick and does not set them all: with 2 of 5 titles ticked, a click on the heading
  // leaves the other 3 ticked.
  for (TituloRetorno& t : ClientDS_RT) t.SN = !t.SN;
  mostrarRetorno();
}

void TProtesto_Eletronico2::btRtGerarClick() {
  const QString codigo = RetornoEletronico::CodigoDoItem(cbApresentante->currentText());
  // The titles are moved out and the grid emptied before the work starts, which also disables the
  // generate button. If a later step throws, for example because the presenter already has a
  // return today, the list stays empty and the presenter must be picked again to reload it.
  const std::vector<TituloRetorno> rows = std::move(ClientDS_RT);
  ClientDS_RT.clear();
  mostrarRetorno();
  atualizarRepasse(Money());
  auto modelo = TProtestoCraRetorno::New(db(), codigo.toInt(), AmbienteRetorno());
  // The model has to be filled before Gerar, which refuses a return without records. Gerar then
  // runs the whole sequence from numbering to stamping, and the success message is reached only
  // when it did not throw.
  RetornoEletronico::PreencherModelo(*modelo, rows);
  modelo->Gerar();
  ShowMessageBox(QStringLiteral("Arquivo gerado com sucesso.\r\rCaminho: ") + modelo->GetFileName());
}

void TProtesto_Eletronico2::btRtEstornarClick() {
  if (cbApresentante->count() == 0) {
    ShowMessageBox(QStringLiteral("Não há apresentante disponível."));
    return;
  }
  QStringList itens;
  for (int i = 0; i < cbApresentante->count(); ++i) itens << cbApresentante->itemText(i);
  TArrayString v;
  PerguntarValores(QStringLiteral("Refazer Arquivo"), {QStringLiteral("Data"), QStringLiteral("Apresentante")},
                   {QStringLiteral("99/99/9999"), QString()}, {10, 200}, {TTipos::tpData, TTipos::tpOpcoes},
                   {QString(), itens.first()}, {QString(), itens.join(u',')}, v);
  if (v.size() < 2) return;
  const QDate data = QDate::fromString(v[0], QStringLiteral("dd/MM/yyyy"));
  if (!data.isValid()) {
    ShowMessageBox(QStringLiteral("ERRO: Data Inválida."));
    return;
  }
  const QString codigo = RetornoEletronico::CodigoDoItem(v[1]);
  // Counting first serves two ends: a date without a return stops here, and the user sees how many
  // titles are affected before agreeing. Estornar runs only after a yes.
  const int n = RetornoEletronico::ContarRetorno(db(), codigo, data);
  if (n == 0) {
    ShowMessageBox(QStringLiteral("Retorno não encontrado!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Confirmar extorno de retorno com os dados abaixo?\rAPRESENTANTE: ") + codigo +
                QStringLiteral("\rDATA: ") + v[0] + QStringLiteral("\rQTDE: ") + QString::number(n)))
    return;
  RetornoEletronico::Estornar(db(), codigo, data);
  ShowMessageBox(QStringLiteral("Retorno estornado com sucesso!"));
}

void TProtesto_Eletronico2::btRtRefazerClick() {
  TArrayString v;
  PerguntarValores(QStringLiteral("Refazer Arquivo"), {QStringLiteral("Data"), QStringLiteral("Apresentante")},
                   {QStringLiteral("99/99/9999"), QString()}, {10, 3}, {TTipos::tpData, TTipos::tpTexto}, {}, {}, v);
  if (v.isEmpty()) {
    ShowMessageBox(QStringLiteral("ERRO: Nenhum titulo selecionado!"));
    return;
  }
  const QDate data = QDate::fromString(v[0], QStringLiteral("dd/MM/yyyy"));
  if (!data.isValid()) {
    ShowMessageBox(QStringLiteral("ERRO: Data Inválida."));
    return;
  }
  const QString escolhido = FrameworkDialogs::PromptSaveFile(QStringLiteral("SaveRefazer"), QStringLiteral("Retorno|*.*"),
                                                             QString(), QString(), QString());
  if (escolhido.isEmpty()) return;
  // The code of the presenter chosen in the list, for the file name and the titles alike.
  const QString codigo = RetornoEletronico::CodigoDoItem(cbApresentante->currentText());
  // Only the folder of the chosen path is used; the name is built from the presenter's code and
  // today's date. Code 123 on day 05 of month 03 in year 25 gives R1230503.251, where the last 1
  // is fixed. The user is told because the name differs from the one typed.
  const QString caminho = QFileInfo(escolhido).absoluteDir().filePath(
      QStringLiteral("R") + codigo + QDate::currentDate().toString(QStringLiteral("ddMM.yy")) + QStringLiteral("1"));
  ShowMessageBox(QStringLiteral("O arquivo será renomeado para: ") + caminho);
  RetornoEletronico::Refazer pedido;
  pedido.codigo = codigo;
  pedido.data = data;
  const DbResult t = db().query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'PRTPGTTED'"));
  // A missing setting and a text that does not parse both give no value. The user is then warned
  // and the file is made with a fee of zero; a valid amount is rounded to two decimals.
  const auto ted = t.rowCount() > 0 ? Money::parseBrazilian(t.text(0, 0).trimmed()) : std::nullopt;
  if (!ted)
    ShowMessageBox(QStringLiteral("Ocorreu um erro ao pegar o valor da TED, confira o cadastro, será atribuido o valor de "
                                  "R$ 0,00"));
  pedido.ted = ted ? ted->rounded(2) : Money();
  QByteArray bytes;
  try {
    bytes = RetornoEletronico::RefazerArquivo(db(), pedido);
  } catch (const Exception& e) {
    ShowMessageBox(e.message());
    return;
  }
  QFile f(caminho);
  // The file is opened only once its bytes are complete, so an error in RefazerArquivo creates
  // nothing on disk. A write shorter than the content counts as a failure, like a failed open.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + f.errorString());
    return;
  }
  f.close();
  ShowMessageBox(QStringLiteral("Arquivo gerado com sucesso.\r\rCaminho: ") + caminho);
}

void TProtesto_Eletronico2::Exportar() {
  const QString nome = FrameworkDialogs::PromptSaveFile(QStringLiteral("SaveExportar"), QStringLiteral("Microsoft Excel|*.csv"),
                                                        QString(), QString(), QStringLiteral("csv"));
  if (!nome.isEmpty()) {
    QFile f(nome);
    if (f.open(QIODevice::WriteOnly)) f.write(RetornoEletronico::ExportarCsv(ClientDS_RT));
  }
  ShowMessageBox(QStringLiteral("Operação realizada com sucesso."));
}

// Registers the window under its class name with a function that creates it, so the dialog can be
// opened by name. It has to run before the name is asked for.
void InstallElectronicProtestWindows() {
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Eletronico2"), [] { return new TProtesto_Eletronico2(); });
}
