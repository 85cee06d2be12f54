/*
 * Runs a dialog over one day's folder of remittance files, held in ClientDS and shown row for row
 * in the grid. The constructor works out the folder and fills the list; refresh, download and
 * hand-picked files change ClientDS and redraw it through fillGrid. A click on the status cell
 * distributes a waiting remittance, marks it processed and tries the upload; the CRA and FTP cells
 * of a processed row send again on demand. Parsing, transfer and distribution are delegated, so
 * the code here decides when they run, what state a row takes and what the user is told.
 */
#include "protest_exchange/distribution/Distribuicao_Eletronica_Unit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Remessa_Unit.h"

namespace {
// Icons, cursor and cell clicks compare a row's status with these by exact text, so they must stay
// equal to the words DistribuicaoEletronica writes into ArquivoRemessa.
const QString kAguardando = QStringLiteral("AGUARDANDO");
const QString kProcessada = QStringLiteral("PROCESSADA");
const QString kFtpFalhou = QStringLiteral(
    "    Ocorreu um erro ao enviar o arquivo para o FTP. O arquivo deverá ser encaminhado manualmente para o cartório "
    "de protesto!");
}  // namespace

std::function<void(const QUrl&)> TDistribuicao_Eletronica::AbrirUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };
std::function<QString(QWidget*, const QString&)> TDistribuicao_Eletronica::EscolherArquivo =
    [](QWidget* parent, const QString& folder) { return QFileDialog::getOpenFileName(parent, QString(), folder); };
std::function<bool(const QString&, DbConnection&, const QDate&)> TDistribuicao_Eletronica::Distribuir =
    [](const QString& file, DbConnection& db, const QDate& hoje) { return DistributeRemessa(file, db, hoje); };

TDistribuicao_Eletronica::TDistribuicao_Eletronica(DbConnection* db, const QString& root, const QDate& hoje)
    : db_(db), hoje_(hoje) {
  setObjectName(QStringLiteral("Distribuicao_Eletronica"));
  setWindowTitle(QStringLiteral("Distribuição [Importar Remessa]"));
  QVBoxLayout* l = MakeFramelessDialog(this, QStringLiteral("    Módulo de Distribuição Eletrônica"), nullptr,
                                       {.closeName = QStringLiteral("Image4"), .spacing = -1});
  resize(1000, 560);
  // The addresses are read once per window and shared by the download, the CRA posting and the
  // uploads.
  Enderecos = ReadCraSiteAddresses();

  auto* top = new QHBoxLayout();
  top->setContentsMargins(8, 8, 8, 0);
  auto* pastaBox = new QVBoxLayout();
  pastaBox->addWidget(new QLabel(QStringLiteral("Pasta de Trabalho"), this));
  lbPasta = new QLabel(this);
  lbPasta->setObjectName(QStringLiteral("lbPasta"));
  lbPasta->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pastaBox->addWidget(lbPasta);
  top->addLayout(pastaBox, 1);
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Without this a button in a QDialog becomes auto-default, and Enter could press it.
    b->setAutoDefault(false);
    b->setMinimumHeight(32);
    top->addWidget(b);
    return b;
  };
  btPasta = button("btPasta", QStringLiteral("Abrir Pasta"));
  btAtualizar = button("btAtualizar", QStringLiteral("Atualizar"));
  btDownload = button("btDownload", QStringLiteral("Baixar Remessas"));
  l->addLayout(top);

  auto* grid = new QVBoxLayout();
  grid->setContentsMargins(8, 8, 8, 8);
  auto* cap = new QHBoxLayout();
  cap->addWidget(new QLabel(QStringLiteral("Relação de Arquivos"), this));
  cap->addStretch();
  btArquivo = new QPushButton(QStringLiteral("(Click aqui para listar arquivo especifico)"), this);
  btArquivo->setObjectName(QStringLiteral("btArquivo"));
  btArquivo->setFlat(true);
  btArquivo->setAutoDefault(false);
  btArquivo->setCursor(Qt::PointingHandCursor);
  cap->addWidget(btArquivo);
  grid->addLayout(cap);
  DBGrid1 = new QTableWidget(0, cCount, this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Apresentante"),
                                      QStringLiteral("Arquivo"), QStringLiteral("Tipo"), QStringLiteral("Informações"),
                                      QStringLiteral("Status"), QStringLiteral("CRA"), QStringLiteral("FTP")});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);
  // Qt emits cellEntered for a mouse moving with no button pressed only while tracking is on; the
  // cursor change below depends on it.
  DBGrid1->setMouseTracking(true);
  DBGrid1->setColumnWidth(cApresentante, 280);
  DBGrid1->setColumnWidth(cArquivo, 130);
  DBGrid1->setColumnWidth(cStatus, 130);
  DBGrid1->setColumnWidth(cCRA, 50);
  DBGrid1->setColumnWidth(cFTP, 50);
  grid->addWidget(DBGrid1);
  l->addLayout(grid, 1);

  connect(btPasta, &QPushButton::clicked, this, [this] { btPastaClick(); });
  connect(btAtualizar, &QPushButton::clicked, this, [this] { btAtualizarClick(); });
  connect(btArquivo, &QPushButton::clicked, this, [this] { btArquivoClick(); });
  connect(btDownload, &QPushButton::clicked, this, [this] { btDownloadClick(); });
  connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) { DBGrid1CellClick(r, c); });
  // A hand where a click acts.
  connect(DBGrid1, &QTableWidget::cellEntered, this, [this](int r, int c) {
    const bool processada = r >= 0 && r < ClientDS.size() && ClientDS[r].status == kProcessada;
    const bool acts = c == cStatus || ((c == cCRA || c == cFTP) && processada);
    DBGrid1->viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });

  const QString base = root.isEmpty() ? QCoreApplication::applicationDirPath() : root;
  // Set after the widgets exist and before the first refresh, because btAtualizarClick lists Pasta
  // and fillGrid writes into DBGrid1.
  Pasta = DistribuicaoEletronica::pastaDoDia(base, hoje_);
  lbPasta->setText(Pasta);
  btAtualizarClick();
}

DbConnection& TDistribuicao_Eletronica::Connection() const { return db_ ? *db_ : DefaultConnection(); }

void TDistribuicao_Eletronica::btPastaClick() { AbrirUrl(QUrl::fromLocalFile(Pasta)); }

void TDistribuicao_Eletronica::btAtualizarClick() {
  // The whole list is replaced, so a row added through AddListFile lasts only until the next
  // refresh unless listar returns that file too.
  ClientDS = DistribuicaoEletronica::listar(Pasta, hoje_, Connection());
  fillGrid();
}

// Reads the file into a local record first, so a refused file leaves ClientDS and the grid
// untouched. An accepted one goes at the end: with three rows listed it gets number 4.
bool TDistribuicao_Eletronica::AddListFile(const QString& FileName) {
  ArquivoRemessa a;
  if (!DistribuicaoEletronica::lerArquivo(FileName, hoje_, Connection(), a)) return false;
  a.n = int(ClientDS.size()) + 1;
  ClientDS << a;
  fillGrid();
  return true;
}

void TDistribuicao_Eletronica::btArquivoClick() {
  const QString f = EscolherArquivo(this, Pasta);
  if (f.isEmpty()) return;
  if (!AddListFile(f)) ShowMessageBox(QStringLiteral("Arquivo inváido."));
}

// Redraws every cell from ClientDS. Grid row r must stay ClientDS[r], because clicks and the
// cursor use the row as an index into the list; sorting the grid alone would make them act on
// another file.
void TDistribuicao_Eletronica::fillGrid() {
  DBGrid1->setRowCount(int(ClientDS.size()));
  const QPixmap aguardando = Icons::render(QStringLiteral(":/icons/symbolic/emblem-important.svg"), QSize(14, 14),
                                           QColor(0xFF, 0x80, 0x00));
  const QPixmap processada = Icons::render(QStringLiteral(":/icons/symbolic/emblem-default.svg"), QSize(14, 14),
                                           QColor(0x34, 0x9C, 0x6B));
  const QPixmap envio = Icons::render(QStringLiteral(":/icons/symbolic/document-send.svg"), QSize(14, 14),
                                      QColor(0x34, 0x47, 0x4B));
  for (int r = 0; r < ClientDS.size(); ++r) {
    const ArquivoRemessa& a = ClientDS[r];
    // One text per column in the order of Col, so a new column needs its entry here as well. The
    // number is padded to four digits: 7 shows as 0007.
    const QStringList texts = {QStringLiteral("%1").arg(a.n, 4, 10, QLatin1Char('0')),
                               a.data.toString(QStringLiteral("dd/MM/yyyy")),
                               a.banco.trimmed(),
                               a.arquivo,
                               a.tipo,
                               QString::number(a.informacoes),
                               a.status,
                               QString(),
                               QString()};
    for (int c = 0; c < cCount; ++c) {
      auto* it = new QTableWidgetItem(texts[c]);
      // Alternating rows: white for odd positions, F8F8F8 for even ones.
      it->setBackground((r + 1) % 2 == 0 ? QColor(0xF8, 0xF8, 0xF8) : QColor(Qt::white));
      if (c == cStatus) it->setIcon(QIcon(a.status == kAguardando ? aguardando : processada));
      if ((c == cCRA || c == cFTP) && a.status == kProcessada) {
        it->setIcon(QIcon(envio));
        it->setTextAlignment(Qt::AlignCenter);
      }
      // The table takes ownership of the item and deletes the one it replaces, so repeated fills
      // need no clean-up.
      DBGrid1->setItem(r, c, it);
    }
  }
}

ExchangeLogin TDistribuicao_Eletronica::exchangeLogin() const {
  return {GetCadastroValue(QStringLiteral("CADGRLCNP")), GetCadastroValue(QStringLiteral("DSPCRAUSR")),
          GetCadastroSecret(QStringLiteral("DSPCRASNH"))};
}

// Takes one of two paths. Without a CRA user the site's page is opened in the browser and the list
// stays as it is; with one, the files are fetched into Pasta and the list is read again.
void TDistribuicao_Eletronica::btDownloadClick() {
  const QString usuario = GetCadastroValue(QStringLiteral("DSPCRAUSR")).trimmed();
  if (usuario.isEmpty()) {
    QString base = Enderecos.craSite.trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    // An empty or non-https address ends here without opening anything. Trailing slashes were cut
    // above because the path appended below begins with its own.
    if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) return;
    AbrirUrl(QUrl(base + QStringLiteral("/CRA/sistema/index.php?id=0")));
    return;
  }
  QString falha;
  {
    // The inner block destroys the waiting window before a message is shown; the error text is
    // carried out of it in falha.
    ThreadMSG_Aguarde aguarde;
    try {
      DistribuicaoEletronica::baixar(usuario, GetCadastroSecret(QStringLiteral("DSPCRASNH")), hoje_, Pasta, Enderecos);
    } catch (const Exception& e) {
      falha = e.message();
    }
  }
  // A refused login ends the download with its own error; any later failure
  // keeps the files already written.
  if (falha.startsWith(QLatin1String("Erro001"))) {
    ShowExceptionBox(Exception(falha));
    return;
  }
  if (!falha.isEmpty()) ShowMessageBox(QStringLiteral("Não foi possivel baixar os arquivos de remessa."));
  btAtualizarClick();
}

void TDistribuicao_Eletronica::DBGrid1CellClick(int row, int column) {
  if (row < 0 || row >= ClientDS.size()) return;
  // A reference, not a copy: the new status must reach ClientDS, where fillGrid and later clicks
  // read it.
  ArquivoRemessa& a = ClientDS[row];
  const QString confirmacao = DistribuicaoEletronica::confirmacaoDe(a.endereco);
  if (column == cStatus) {
    // Only a waiting remittance can be distributed, so a second click on a processed row does not
    // distribute it twice.
    if (a.status != kAguardando || a.tipo != QLatin1String("REMESSA")) return;
    if (Distribuir(a.endereco, Connection(), hoje_)) {
      // The status changes before the upload is tried. The distribution stands even when the
      // upload fails, and the row's FTP cell can then send it again.
      a.status = kProcessada;
      fillGrid();
      bool enviado = false;
      try {
        enviado = UploadDistributionFile(a.endereco, exchangeLogin(), Enderecos);
      } catch (const std::exception&) {
        // An exception counts as an upload that returned false, so both end in the same message
        // asking for manual delivery.
        enviado = false;
      }
      if (!enviado)
        ShowMessageBox(kFtpFalhou + QStringLiteral("\r\rArquivo: ") + QFileInfo(confirmacao).fileName());
    }
    DBGrid1->setCurrentCell(row, 0);
    return;
  }
  // The list may be older than the folder, so the file is looked for again before anything is
  // sent.
  if (a.status != kProcessada || !QFile::exists(a.endereco)) return;
  if (column == cCRA) {
    try {
      auto cra = TProtestoCRA::New(Enderecos);
      cra->SetUsuario(GetCadastroValue(QStringLiteral("DSPCRAUSR"))).SetSenha(GetCadastroSecret(QStringLiteral("DSPCRASNH")));
      if (cra->PostCF(confirmacao)) ShowMessageBox(QStringLiteral("Arquivo confirmação: ") + confirmacao);
    } catch (const Exception& e) {
      ShowExceptionBox(e);
    }
  } else if (column == cFTP) {
    bool enviado = false;
    try {
      enviado = UploadDistributionFile(a.endereco, exchangeLogin(), Enderecos);
    } catch (const std::exception&) {
      enviado = false;
    }
    ShowMessageBox(enviado ? QStringLiteral("    Arquivo enviado com sucesso!") : kFtpFalhou);
  }
}

void InstallDistribuicaoEletronica() {
  // DoFFuncoes in TDistribuicao asks for the dialog by this exact name. The factory passes no
  // arguments, so the window works with the default connection, the program's folder and the
  // current date.
  ModuleForms::registerDialog(QStringLiteral("TDistribuicao_Eletronica"), [] { return new TDistribuicao_Eletronica(); });
}
