/*
 * Keeps the list of recognitions waiting to be confirmed, in a small tool window that stays on
 * top. Adicionar puts a card into RecCDS after asking for the kind, LvPresenca gives the current
 * entry its page in the presence book, and Confirmar registers the list and prints by the key it
 * gets back. Confirmar refuses while SemLivro still finds an entry, so LvPresenca has to come
 * first for those. RecCDS and the index Atual are the state behind the grid, and redraw() brings
 * the grid in line with them. The window's place is kept in the settings, relative to the main
 * window.
 */
#include "notes/autografo/Notas_Autografo_Reconhecimento_Unit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Tipos.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/autografo/Autografo.h"
#include "notes/autografo/ImpressaoCarimbo.h"
#include "notes/autografo/Notas_Autografo_Add_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace ReconhecimentoJanela {

// Reads a place written by TextoPosicao: characters 0 to 5 are the left, 7 to 12 the top, with the
// separator between. If either part is not a number, both are dropped and the window goes to the
// bottom right corner. In an area of 1366 x 768 a window of 560 x 300 may start at 806, 468 at
// most, so "000900.000100" becomes 806, 100.
QPoint Posicao(const QString& texto, const QSize& principal, const QSize& propria) {
  int left = principal.width() - propria.width();
  int top = principal.height() - propria.height();
  bool okL = false, okT = false;
  const int l = texto.mid(0, 6).toInt(&okL);
  const int t = texto.mid(7, 6).toInt(&okT);
  if (okL && okT) {
    left = l;
    top = t;
  }
  // The lower bound is applied last: when the window is larger than the area the upper limit is
  // negative, and 0 must win.
  left = std::max(0, std::min(left, principal.width() - propria.width()));
  top = std::max(0, std::min(top, principal.height() - propria.height()));
  return {left, top};
}

// Six digits for each part, as Posicao cuts the text at fixed places: 120, 45 gives
// "000120.000045". Negative values are stored as 0.
QString TextoPosicao(const QPoint& p) {
  return QStringLiteral("%1.%2").arg(std::max(0, p.x()), 6, 10, QLatin1Char('0')).arg(std::max(0, p.y()), 6, 10, QLatin1Char('0'));
}

}  // namespace ReconhecimentoJanela

namespace {
IniFile* ini() { return sist_DModule ? sist_DModule->ConfigIni.get() : nullptr; }
QString zeros3(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }
}  // namespace

TNotas_Autografo_Reconhecimento::TNotas_Autografo_Reconhecimento(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("Notas_Autografo_Reconhecimento"));
  setWindowTitle(QStringLiteral("   Reconhecimento de Firma"));
  resize(560, 300);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  PnTitulo = new QFrame(this);
  PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
  PnTitulo->setFixedHeight(35);
  SetPanelColor(PnTitulo, QColor(0x34, 0x47, 0x4B));
  auto* tl = new QHBoxLayout(PnTitulo);
  auto* caption = new QLabel(QStringLiteral("   Reconhecimento de Firma"), PnTitulo);
  SetTextColor(caption, Qt::white);
  QFont bf = caption->font();
  bf.setBold(true);
  caption->setFont(bf);
  tl->addWidget(caption, 1);
  lbConfigurar = new QLabel(QStringLiteral("Configurar"), PnTitulo);
  lbConfigurar->setObjectName(QStringLiteral("lbConfigurar"));
  lbConfigurar->setCursor(Qt::PointingHandCursor);
  SetTextColor(lbConfigurar, Qt::white);
  lbConfigurar->installEventFilter(this);
  tl->addWidget(lbConfigurar);
  PnTitulo->installEventFilter(this);
  outer->addWidget(PnTitulo);

  DBGrid = new QTableWidget(0, 5, this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setHorizontalHeaderLabels({QStringLiteral("Firma"), QStringLiteral("Nome"), QStringLiteral("Forma"),
                                     QStringLiteral("Livro"), QStringLiteral("Folha")});
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  DBGrid->verticalHeader()->hide();
  outer->addWidget(DBGrid, 1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 6, 6, 6);
  btConfirmar = new TImage(QStringLiteral("btConfirmar"), this);
  btConfirmar->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/emblem-default.svg"), QSize(32, 32), QColor(0x00, 0x80, 0xFF)));
  btConfirmar->setToolTip(QStringLiteral("Confirmar"));
  btLimpar = new TImage(QStringLiteral("btLimpar"), this);
  btLimpar->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/edit-delete.svg"), QSize(32, 32), QColor(0xBB, 0x3B, 0x3B)));
  btLimpar->setToolTip(QStringLiteral("Limpar"));
  btLvPresenca = new TPanelButton(QStringLiteral("btLvPresenca"), QStringLiteral("Lv Presença"), 4, this);
  btLvPresenca->setFixedSize(120, 32);
  bar->addWidget(btConfirmar);
  bar->addWidget(btLimpar);
  bar->addStretch();
  bar->addWidget(btLvPresenca);
  outer->addLayout(bar);

  Forma = [](int id) { return SelecionarForma(id); };
  Selos = [](int n, int tipo) { return SelecionarSelos(TArrayString(n, QString()), tipo); };
  connect(btConfirmar, &TImage::clicked, this, [this] { Confirmar(); });
  connect(btLimpar, &TImage::clicked, this, [this] { Limpar(); });
  connect(btLvPresenca, &TPanelButton::clicked, this, [this] { LvPresenca(); });
  connect(DBGrid, &QTableWidget::currentCellChanged, this, [this](int row) { Atual = row; });
}

void TNotas_Autografo_Reconhecimento::redraw() {
  DBGrid->setRowCount(int(RecCDS.size()));
  for (int i = 0; i < RecCDS.size(); ++i) {
    const RecEntry& e = RecCDS[i];
    const QStringList cells = {QStringLiteral("%1").arg(e.firma, 6, 10, QLatin1Char('0')), e.nome, e.forma,
                               e.livro ? zeros3(*e.livro) : QString(), e.folha ? zeros3(*e.folha) : QString()};
    // A kind other than similarity still without its presence page shows red.
    const QColor ink = e.forma != Formas::Semelhanca() && !e.livro ? QColor(Qt::red) : QColor(Qt::black);
    const QColor back = i % 2 ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white);
    for (int c = 0; c < cells.size(); ++c) {
      auto* it = new QTableWidgetItem(cells[c]);
      it->setForeground(ink);
      it->setBackground(back);
      DBGrid->setItem(i, c, it);
    }
  }
  // Brings Atual back into the list: past the end it becomes the last row, below zero the first,
  // and on an empty list -1, which leaves nothing to select.
  if (Atual >= RecCDS.size()) Atual = int(RecCDS.size()) - 1;
  if (Atual < 0 && !RecCDS.isEmpty()) Atual = 0;
  if (Atual >= 0) DBGrid->setCurrentCell(Atual, 0);
}

// The checks come before the question about the kind, so the user is not asked in vain: a blank
// name and a card already in the list are dropped without a word, an expired one with a message.
void TNotas_Autografo_Reconhecimento::Adicionar(int id, int numero, const QString& nome, const QString& tipo,
                                                const QDate& abertura, int anos) {
  if (nome.trimmed().isEmpty()) return;
  if (!Autografo::Valido(abertura, QDate::currentDate(), anos)) {
    UiHooks::showMessage(QStringLiteral("Cartão vencido."));
    return;
  }
  if (Reconhecimento::JaNaLista(RecCDS, id)) return;
  int resultado = 0;
  // A card of the type SinalPublico skips the picker and asks about e-DUT instead: SIM gives 5,
  // another answer 4, and no answer adds nothing. The default picker gives 1 to 3, or 0 when
  // closed without a pick.
  if (tipo != Formas::SinalPublico()) {
    resultado = Forma(id);
  } else {
    TArrayString v;
    PerguntarValores(QStringLiteral("Sinal Público"), {QStringLiteral("e-DUT")}, {QString()}, {3}, {TTipos::tpOpcoes},
                     {QStringLiteral("NÃO")}, {QStringLiteral("NÃO,SIM")}, v);
    if (v.isEmpty()) return;
    resultado = v.first() == QLatin1String("SIM") ? 5 : 4;
  }
  const QString forma = Formas::DoResultado(resultado);
  if (forma.isEmpty()) return;
  RecEntry e;
  e.id = id;
  e.firma = numero;
  e.nome = nome;
  e.forma = forma;
  RecCDS << e;
  Atual = int(RecCDS.size()) - 1;
  redraw();
  emit listaAlterada(int(RecCDS.size()));
}

void TNotas_Autografo_Reconhecimento::Limpar() {
  RecCDS.clear();
  Atual = -1;
  redraw();
  emit listaAlterada(0);
  close();
}

void TNotas_Autografo_Reconhecimento::LvPresenca() {
  if (Atual < 0 || Atual >= RecCDS.size()) return;
  RecEntry& e = RecCDS[Atual];
  if (e.forma == Formas::Semelhanca()) {
    UiHooks::showMessage(QStringLiteral("Não é possivel gerar livro de presença em reconhecimento por semelhança"));
    return;
  }
  try {
    DbConnection& db = DefaultConnection();
    const Reconhecimento::Pagina sugerida = Reconhecimento::SugerirPagina(db);
    TArrayString v;
    PerguntarValores(QStringLiteral("Livro de Presença"), {QStringLiteral("Livro"), QStringLiteral("Folha"), QStringLiteral("Qtde")},
                     {QStringLiteral("999"), QStringLiteral("999"), QString()}, {3, 3, 3},
                     {TTipos::tpInteiro, TTipos::tpInteiro, TTipos::tpInteiro},
                     {zeros3(sugerida.livro), zeros3(sugerida.folha), QStringLiteral("1")}, {}, v);
    if (v.size() < 3) return;
    const Reconhecimento::Pagina digitada{v[0].toInt(), v[1].toInt()};
    const int qtde = std::max(1, v[2].toInt());
    // The suggestion kept: the next free page under the lock, whatever another desk took meanwhile.
    const Reconhecimento::Pagina p = Reconhecimento::TomarPaginas(
        db, qtde, digitada == sugerida ? std::nullopt : std::optional<Reconhecimento::Pagina>(digitada));
    // The entry takes the page that TomarPaginas returned, which may differ from the suggested
    // one. It is set before the report is opened, so an error in the report leaves the entry with
    // its page.
    e.livro = p.livro;
    e.folha = p.folha;
    redraw();
    TRelatorio r;
    r.Abrir(1306, false, {QString::number(e.firma), QString::number(qtde), zeros3(p.livro), zeros3(p.folha)});
  } catch (const std::exception& ex) {
    UiHooks::showException(ex);
  }
}

// Returns the key of the registered recognition, or an empty string when the list is empty, an
// entry lacks its page, or registering fails with an exception. Printing runs after the key exists
// and is skipped if no callback is set.
QString TNotas_Autografo_Reconhecimento::Confirmar() {
  if (RecCDS.isEmpty()) return QString();
  if (Reconhecimento::SemLivro(RecCDS) >= 0) {
    UiHooks::showMessage(QStringLiteral("Nescessário gerar livro de presença."));
    return QString();
  }
  QString chave;
  try {
    chave = Reconhecimento::Confirmar(DefaultConnection(), RecCDS, Selos, sist_DModule ? sist_DModule->UsuarioNick : QString());
  } catch (const std::exception& ex) {
    UiHooks::showException(ex);
    return QString();
  }
  if (!chave.isEmpty() && Imprimir) Imprimir(chave);
  return chave;
}

void TNotas_Autografo_Reconhecimento::Configurar() {
  IniFile* f = ini();
  QString atual = f ? f->readString(QStringLiteral("PARAMS"), QStringLiteral("REC_TIPO"), QString()) : QString();
  // With nothing saved, Matricial is offered as the current choice; closing the question without
  // an answer writes nothing.
  if (atual.isEmpty()) atual = QStringLiteral("Matricial");
  TArrayString v;
  PerguntarValores(QStringLiteral("Configurar Reconhecimento"), {QStringLiteral("Tipo")}, {QString()}, {20}, {TTipos::tpOpcoes},
                   {atual}, {ImpressaoCarimbo::Opcoes()}, v);
  if (!v.isEmpty() && f) f->writeString(QStringLiteral("PARAMS"), QStringLiteral("REC_TIPO"), v.first());
}

// Places the window by a stored offset from the main window's top left corner, so it opens in the
// same spot over the main window wherever that now stands. With no parent, an area of 1366 x 768
// is taken and the offset counts from the screen.
void TNotas_Autografo_Reconhecimento::Posicionar() {
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  const QSize area = main ? main->size() : QSize(1366, 768);
  const QString texto =
      ini() ? ini()->readString(QStringLiteral("LAYOUT"), QStringLiteral("000001"), QString()) : QString();
  QPoint p = ReconhecimentoJanela::Posicao(texto, area, size());
  if (main) p = main->mapToGlobal(QPoint(0, 0)) + p;
  move(p);
}

// The reverse of Posicionar: with the main window at 200, 100 and this one at 320, 145, the offset
// 120, 45 is stored.
void TNotas_Autografo_Reconhecimento::GuardarPosicao() {
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  const QPoint p = main ? pos() - main->mapToGlobal(QPoint(0, 0)) : pos();
  if (ini()) ini()->writeString(QStringLiteral("LAYOUT"), QStringLiteral("000001"), ReconhecimentoJanela::TextoPosicao(p));
}

void TNotas_Autografo_Reconhecimento::showEvent(QShowEvent* e) {
  // Place and rows are refreshed on each show, as the main window or the list may have changed
  // while this one was hidden.
  Posicionar();
  redraw();
  QDialog::showEvent(e);
}

bool TNotas_Autografo_Reconhecimento::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbConfigurar) {
    if (event->type() == QEvent::Enter) SetTextColor(lbConfigurar, QColor(0xFF, 0xC0, 0x40));
    if (event->type() == QEvent::Leave) SetTextColor(lbConfigurar, Qt::white);
    if (event->type() == QEvent::MouseButtonRelease) {
      // The release is used up here, so it does not go on to the title bar, which would store the
      // position.
      Configurar();
      return true;
    }
  }
  if (watched == PnTitulo) {
    auto* m = static_cast<QMouseEvent*>(event);
    static QPoint grab;
    // The window has no system frame, so the title bar does the dragging. The value kept in grab
    // is the pointer's distance from the window's corner: pressed at 340, 210 on a window at 300,
    // 200 it is 40, 10, and a move to 400, 260 puts the window at 360, 250.
    if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) grab = m->globalPosition().toPoint() - pos();
    if (event->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton)) move(m->globalPosition().toPoint() - grab);
    if (event->type() == QEvent::MouseButtonRelease) GuardarPosicao();
  }
  return QDialog::eventFilter(watched, event);
}
