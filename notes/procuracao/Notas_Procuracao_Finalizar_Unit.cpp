/*
 * Lets the clerk complete the closing data of a power of attorney and stores it, proposing again
 * when the numbers are refused. Montar_Finalizar drives the dialog: it sets the id, has Carregar
 * fill the boxes, shows the window, collects the boxes with Valores and passes them to
 * GravarFinalizacao. The dialog itself only checks the input and reports through ok. Seals are the
 * exception, since SelosClick takes them from the stock at once and the dialog keeps track of
 * those it holds.
 */
#include "notes/procuracao/Notas_Procuracao_Finalizar_Unit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/db/DbConnection.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/procuracao/ProcuracaoDocumento.h"

namespace {
// Pads with zeros on the left and never cuts: 42 in five places gives 00042, while a number that
// is already longer stays whole.
QString digits(int v, int n) { return QString::number(v).rightJustified(n, QLatin1Char('0')); }
}  // namespace

// The connection is kept by reference and used again in the destructor, so it must outlive the
// dialog.
TNotas_Procuracao_Finalizar::TNotas_Procuracao_Finalizar(DbConnection& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("Notas_Procuracao_Finalizar"));
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Encerrar Procuração"), &form_ImgClose);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 12, 12, 12);
  v->addWidget(new QLabel(QStringLiteral("Outorgantes"), content));
  gdOutorgantes = new QTableWidget(0, 3, content);
  gdOutorgantes->setObjectName(QStringLiteral("gdOutorgantes"));
  gdOutorgantes->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("CPF/CNPJ"), QStringLiteral("Nome Completo")});
  // The hidden column holds the party's id, filled from the first field of the grantors query.
  gdOutorgantes->setColumnHidden(0, true);
  gdOutorgantes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gdOutorgantes->setSelectionBehavior(QAbstractItemView::SelectRows);
  gdOutorgantes->horizontalHeader()->setStretchLastSection(true);
  gdOutorgantes->setMinimumHeight(110);
  v->addWidget(gdOutorgantes);

  auto* pag = new QLabel(QStringLiteral("Paginação"), content);
  v->addWidget(pag);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Livro: "), content));
  edLivro = new QComboBox(content);
  edLivro->setObjectName(QStringLiteral("edLivro"));
  // No items are added to this list here; the book is set and read as the edit text.
  edLivro->setEditable(true);
  row->addWidget(edLivro);
  row->addWidget(new QLabel(QStringLiteral("Folha:       -"), content));
  edFolhaI = new QLineEdit(QStringLiteral("001"), content);
  edFolhaI->setObjectName(QStringLiteral("edFolhaI"));
  edFolhaI->setInputMask(QStringLiteral("999"));
  edFolhaF = new QLineEdit(content);
  edFolhaF->setObjectName(QStringLiteral("edFolhaF"));
  edFolhaF->setInputMask(QStringLiteral("999"));
  row->addWidget(edFolhaI);
  row->addWidget(edFolhaF);
  row->addWidget(new QLabel(QStringLiteral("Ato:"), content));
  edAto = new QLineEdit(content);
  edAto->setObjectName(QStringLiteral("edAto"));
  edAto->setInputMask(QStringLiteral("999999"));
  row->addWidget(edAto);
  v->addLayout(row);

  auto* form = new QFormLayout;
  edData = new QDateEdit(QDate::currentDate(), content);
  edData->setObjectName(QStringLiteral("edData"));
  edData->setCalendarPopup(true);
  edData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  form->addRow(QStringLiteral("Data"), edData);
  cbEscrevente = new QComboBox(content);
  cbEscrevente->setObjectName(QStringLiteral("cbEscrevente"));
  form->addRow(QStringLiteral("Escrevente"), cbEscrevente);
  edSelo06 = new QLineEdit(content);
  edSelo06->setObjectName(QStringLiteral("edSelo06"));
  // Read-only, so a seal number gets in only from the stored row or from the seal picker, not from
  // the keyboard.
  edSelo06->setReadOnly(true);
  form->addRow(QStringLiteral("Selo 06"), edSelo06);
  edSelo01 = new QLineEdit(content);
  edSelo01->setObjectName(QStringLiteral("edSelo01"));
  edSelo01->setReadOnly(true);
  form->addRow(QStringLiteral("Selo 01"), edSelo01);
  v->addLayout(form);

  auto* buttons = new QHBoxLayout;
  btSelos = new TPanelButton(QStringLiteral("btSelos"), QStringLiteral("Selos"), 1, content);
  btVisualizar = new TPanelButton(QStringLiteral("btVisualizar"), QStringLiteral("Visualizar"), 1, content);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, content);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, content);
  for (TPanelButton* b : {btSelos, btVisualizar, btConfirmar, btCancelar}) {
    b->setMinimumSize(100, 32);
    BindHoverHandlers(b);
    buttons->addWidget(b);
  }
  v->addLayout(buttons);
  body->addWidget(content);
  connect(btSelos, &TPanelButton::clicked, this, &TNotas_Procuracao_Finalizar::SelosClick);
  connect(btVisualizar, &TPanelButton::clicked, this, &TNotas_Procuracao_Finalizar::VisualizarClick);
  connect(btConfirmar, &TPanelButton::clicked, this, &TNotas_Procuracao_Finalizar::ConfirmarClick);
  // Cancelling leaves ok false, which is how Montar_Finalizar tells it from a confirmation.
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  resize(560, 440);
}

TNotas_Procuracao_Finalizar::~TNotas_Procuracao_Finalizar() {
  // Seals taken here and never stored go back to the stock.
  try {
    // An exception leaving a destructor would end the program, so a failed release is swallowed.
    if (!reservados6_.isEmpty()) Seals::release(db_, 6, reservados6_);
    if (!reservados1_.isEmpty()) Seals::release(db_, 1, reservados1_);
  } catch (const std::exception&) {
  }
}

// The id must be set before this call. Each call reloads everything and overwrites what the clerk
// typed, including the date, the chosen clerk and both seals.
void TNotas_Procuracao_Finalizar::Carregar(int paginas) {
  const int pid = id.toInt();
  cbEscrevente->clear();
  Funcoes.clear();
  const DbResult u = db_.query(QStringLiteral(
      "select nome, funcao from sistema_usuarios where funcao like 'TAB%' or funcao like 'TIT%' or funcao like 'ESC%' "
      "or funcao like 'SUB%' or funcao like 'NOT%' order by nome"));
  for (int i = 0; i < u.rowCount(); ++i) {
    cbEscrevente->addItem(u.text(i, 0));
    // Added in the same pass as the combo item, so that one index serves both lists; Valores
    // depends on that match.
    Funcoes << u.text(i, 1);
  }
  if (cbEscrevente->count()) cbEscrevente->setCurrentIndex(0);
  const DbResult g = db_.query(QStringLiteral("select id, cpf_cnpj, nome from tb_notas_proc_partes where indice = %1 and "
                                              "figura = 'OUTORGANTE' order by id")
                                   .arg(pid));
  gdOutorgantes->setRowCount(g.rowCount());
  for (int i = 0; i < g.rowCount(); ++i)
    for (int c = 0; c < 3; ++c) gdOutorgantes->setItem(i, c, new QTableWidgetItem(g.text(i, c)));
  if (g.rowCount()) gdOutorgantes->selectRow(0);
  // The proposal comes from the database for this deed and leaf count. The boxes show it padded,
  // so act 42, book 7 and leaf 5 appear as 000042, 00007 and 005.
  const PaginacaoProcuracao p = LerPaginacao(db_, pid, paginas);
  edAto->setText(digits(p.numero, 6));
  edLivro->setEditText(digits(p.livro, 5));
  edFolhaI->setText(digits(p.folhaI, 3));
  edFolhaF->setText(digits(p.folhaF, 3));
  edData->setDate(QDate::currentDate());
  // These are the seals already on the row. When it has none the boxes go empty, and
  // Montar_Finalizar then puts the clerk's earlier choice back.
  edSelo06->setText(p.selo);
  edSelo01->setText(p.selo_bc);
}

FinalizacaoProcuracao TNotas_Procuracao_Finalizar::Valores() const {
  FinalizacaoProcuracao f;
  f.id = id.toInt();
  f.numero = edAto->text().trimmed();
  f.livro = edLivro->currentText().trimmed();
  f.folhaI = edFolhaI->text().trimmed();
  f.folhaF = edFolhaF->text().trimmed();
  f.data = edData->date();
  const int i = cbEscrevente->currentIndex();
  f.escrevente_nome = cbEscrevente->currentText();
  // With no clerk selected the index is -1 and the function stays empty; value also gives an empty
  // text for an index beyond the list.
  f.escrevente_funcao = i >= 0 ? Funcoes.value(i) : QString();
  f.selo = edSelo06->text().trimmed();
  f.selo_bc = edSelo01->text().trimmed();
  return f;
}

// Type 6 is picked first, and giving up there leaves the boxes and the held seals as they were.
// The old seals are released only after both pickers have closed. If A and B were held and the
// clerk now picks C without a type 1 seal, A and B go back and the second box is cleared.
void TNotas_Procuracao_Finalizar::SelosClick() {
  const TArrayString s6 = SelecionarSelos(TArrayString{QString()}, 6);
  if (s6.isEmpty()) return;
  const TArrayString s1 = SelecionarSelos(TArrayString{QString()}, 1);
  // Seals this dialog took before and now replaces go back to the stock.
  if (!reservados6_.isEmpty()) Seals::release(db_, 6, reservados6_);
  if (!reservados1_.isEmpty()) Seals::release(db_, 1, reservados1_);
  // From here on the new seals are the ones the next pick or the destructor will release.
  reservados6_ = {s6.first()};
  reservados1_ = s1.isEmpty() ? QStringList() : QStringList{s1.first()};
  edSelo06->setText(s6.first());
  // Without a type-1 seal the act goes with its type-6 seal alone.
  edSelo01->setText(s1.isEmpty() ? QString() : s1.first());
}

// Works from the deed and its traslado as stored in the row; values typed in the boxes but not yet
// saved are not passed on. Without a row nothing happens.
void TNotas_Procuracao_Finalizar::VisualizarClick() {
  const DbResult r = db_.query(QStringLiteral("select procuracao, traslado from tb_notas_procuracao where id = %1")
                                   .arg(id.toInt()));
  if (r.rowCount() == 0) return;
  ImprimirProcuracao(db_, 1401, id.toInt(), r.bytes(0, 0), r.bytes(0, 1), QStringLiteral("prev"));
}

// Checks the book, the leaves and the type 6 seal; the act number and the type 1 seal are not part
// of the check. On an error the dialog stays open with its values. Nothing is stored here, as that
// happens after the window closes.
void TNotas_Procuracao_Finalizar::ConfirmarClick() {
  const QString erro = ValidarFinalizacao(edLivro->currentText(), edFolhaI->text(), edFolhaF->text(), edSelo06->text());
  if (!erro.isEmpty()) {
    ShowMessageBox(erro);
    return;
  }
  ok = true;
  accept();
}

// One dialog object serves all rounds, so seals taken in a refused round are still held in the
// next. Read f only when the result is true: after a refusal followed by a cancel it holds the
// refused values.
bool Montar_Finalizar(DbConnection& db, int id, int paginas, FinalizacaoProcuracao& f, FinalizacaoAnterior& antes,
                      QWidget* parent) {
  TNotas_Procuracao_Finalizar dialog(db, parent);
  dialog.id = QString::number(id);
  for (;;) {
    // A fresh proposal keeps the seals the clerk already chose.
    const QString s6 = dialog.edSelo06->text(), s1 = dialog.edSelo01->text();
    dialog.Carregar(paginas);
    // Seals on the row win over the clerk's choice. Both boxes are restored together, because the
    // type 1 seal may rightly be empty. In the first round the boxes start empty and nothing is
    // restored.
    if (dialog.edSelo06->text().isEmpty() && !s6.isEmpty()) {
      dialog.edSelo06->setText(s6);
      dialog.edSelo01->setText(s1);
    }
    // Without this reset, a confirmation from a refused round would still count when the clerk
    // then closes the window.
    dialog.ok = false;
    ShowModalDimmed(&dialog);
    if (!dialog.ok) return false;
    f = dialog.Valores();
    // Any result other than Gravada shows the message and starts another round, so the loop ends
    // only by storing or by the clerk giving up, unless an exception gets out.
    if (GravarFinalizacao(db, f, &antes) == ResultadoFinalizacao::Gravada) return true;
    ShowMessageBox(kPaginacaoUtilizada);
  }
}
