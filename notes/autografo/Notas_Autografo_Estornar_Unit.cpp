/*
 * Searches past recognitions by field, value and date range and lets the user reprint or reverse
 * the selected one. Pesquisar fills Lista through Estorno::Buscar and redraw() copies it into the
 * grid, row for row; Atual() turns the grid's current row back into an index of Lista. The two
 * actions and the copy key start from that index, so Lista and the grid must keep the same order
 * and length. The database work is done in Estorno, and printing is handed to the Imprimir
 * callback.
 */
#include "notes/autografo/Notas_Autografo_Estornar_Unit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Panels.h"

TNotas_Autografo_Estornar::TNotas_Autografo_Estornar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Notas_Autografo_Estornar"));
  resize(900, 560);
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Autografo [ Histórico de Reconhecimentos ]"), &form_ImgClose);
  auto* params = new QGroupBox(QStringLiteral("Parametros da Busca"), this);
  params->setObjectName(QStringLiteral("gbParametros"));
  auto* pl = new QHBoxLayout(params);
  auto* f1 = new QFormLayout;
  cbLocal = new QComboBox(params);
  cbLocal->setObjectName(QStringLiteral("cbLocal"));
  cbLocal->addItems(Estorno::Locais());
  cbLocal->setCurrentText(QStringLiteral("Nome"));
  edValor = new QLineEdit(params);
  edValor->setObjectName(QStringLiteral("edValor"));
  f1->addRow(QStringLiteral("Local da Busca"), cbLocal);
  f1->addRow(QStringLiteral("Valor da Busca"), edValor);
  pl->addLayout(f1, 2);
  auto* f2 = new QFormLayout;
  edDataInicial = new QDateEdit(QDate::currentDate(), params);
  edDataInicial->setObjectName(QStringLiteral("edDataInicial"));
  edDataFinal = new QDateEdit(QDate::currentDate(), params);
  edDataFinal->setObjectName(QStringLiteral("edDataFinal"));
  for (QDateEdit* d : {edDataInicial, edDataFinal}) {
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
  }
  f2->addRow(QStringLiteral("Data Inicial"), edDataInicial);
  f2->addRow(QStringLiteral("Data Final"), edDataFinal);
  pl->addLayout(f2, 1);
  btPesquisar = new TPanelButton(QStringLiteral("btPesquisar"), QStringLiteral("Pesquisar"), 1, params);
  btPesquisar->setFixedSize(110, 32);
  pl->addWidget(btPesquisar);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(8, 8, 8, 8);
  inner->addWidget(params);

  DBGrid = new QTableWidget(0, 6, this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setHorizontalHeaderLabels({QStringLiteral("Chave"), QStringLiteral("Forma"), QStringLiteral("Data"),
                                     QStringLiteral("Selo"), QStringLiteral("Nome Completo"), QStringLiteral("Usuário")});
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Read-only, since a cell edited here would not be written back to Lista.
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
  DBGrid->verticalHeader()->hide();
  DBGrid->installEventFilter(this);
  inner->addWidget(DBGrid, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  btReimprimir = new TPanelButton(QStringLiteral("btReimprimir"), QStringLiteral("Reimprimir"), 1, this);
  btEstornar = new TPanelButton(QStringLiteral("btEstornar"), QStringLiteral("Estornar"), 2, this);
  for (TPanelButton* b : {btReimprimir, btEstornar}) {
    b->setFixedSize(120, 34);
    bar->addWidget(b);
  }
  inner->addLayout(bar);
  body->addLayout(inner, 1);

  connect(btPesquisar, &TPanelButton::clicked, this, [this] { Pesquisar(); });
  connect(edValor, &QLineEdit::returnPressed, this, [this] { Pesquisar(); });
  connect(btReimprimir, &TPanelButton::clicked, this, [this] { Reimprimir(); });
  connect(btEstornar, &TPanelButton::clicked, this, [this] { Estornar(); });
}

int TNotas_Autografo_Estornar::Atual() const {
  const int r = DBGrid->currentRow();
  // Gives -1 for no current row, as in an empty grid. The upper bound guards against a grid row
  // with no entry in Lista.
  return r >= 0 && r < Lista.size() ? r : -1;
}

void TNotas_Autografo_Estornar::redraw() {
  // The row count is set before the cells, because setItem() needs an existing row. An item that
  // it replaces is deleted by the table.
  DBGrid->setRowCount(int(Lista.size()));
  for (int i = 0; i < Lista.size(); ++i) {
    const Estorno::Linha& l = Lista[i];
    const QStringList cells = {l.chave, l.forma, l.data.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), l.selo, l.nome, l.usuario};
    for (int c = 0; c < cells.size(); ++c) DBGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  // Selects the first row, so the buttons have something to act on right after a search.
  if (!Lista.isEmpty()) DBGrid->setCurrentCell(0, 0);
}

void TNotas_Autografo_Estornar::Pesquisar() {
  try {
    // Lista is assigned after Buscar has returned, so a failed search leaves both the list and the
    // grid as they were.
    Lista = Estorno::Buscar(DefaultConnection(), Estorno::LocalDe(cbLocal->currentText()), edValor->text(), edDataInicial->date(),
                            edDataFinal->date());
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  redraw();
}

void TNotas_Autografo_Estornar::Reimprimir() {
  const int i = Atual();
  if (i < 0 || !Imprimir) return;
  Imprimir(Lista[i].chave);
}

void TNotas_Autografo_Estornar::Estornar() {
  const int i = Atual();
  if (i < 0) return;
  const Estorno::Linha l = Lista[i];
  // Compares calendar days, not hours: a recognition of 23:50 is refused ten minutes later at
  // 00:00, while one of 08:00 can still be reversed at 18:00.
  if (l.data.date() != QDate::currentDate()) {
    UiHooks::showMessage(Estorno::MensagemOutroDia());
    return;
  }
  try {
    // The count goes into the question, so it is read first. A refusal returns before
    // Estorno::Estornar is called, and an exception from either call leaves the row in the list.
    const int n = Estorno::Contar(DefaultConnection(), l.chave);
    if (!UiHooks::askYesNo(Estorno::Pergunta(l.chave, n))) return;
    Estorno::Estornar(DefaultConnection(), l.chave);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  UiHooks::showMessage(Estorno::MensagemSucesso());
  // The same index is removed from both, which keeps grid rows and Lista entries paired without a
  // new search.
  Lista.removeAt(i);
  DBGrid->removeRow(i);
}

bool TNotas_Autografo_Estornar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->matches(QKeySequence::Copy) || (k->key() == Qt::Key_C && (k->modifiers() & Qt::ControlModifier))) {
      // Copies the key of the current row. The event is used up even with no row, so the table's
      // own copy, which takes the text of the current cell, does not run.
      if (Atual() >= 0) QApplication::clipboard()->setText(Lista[Atual()].chave);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
