/*
 * Offers a few choices as icons in a modal dialog and returns the one taken. Selecting an item
 * with the mouse or typing its digit ends in choose(), which stores the position in Resultado and
 * accepts the dialog. ChooseItem returns that position as it is, while ChooseReport reads the
 * captions from the database and turns the position back into a report id. Both set Resultado to
 * -1 before the dialog runs, so leaving it without a choice gives -1.
 */
#include "core/ui/sist_KernelMSGiTEM_Unit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

int ReportKindIcon(const QString& tipo) {
  static const QStringList kinds{QStringLiteral("MISTO"),  QStringLiteral("LISTA"),    QStringLiteral("FICHA"),
                                 QStringLiteral("RECIBO"), QStringLiteral("CERTIDÃO"), QStringLiteral("LIVRO")};
  // The comparison is exact and respects case: "FICHA" gives 2, but "ficha" is not found and gets
  // 0, the same as MISTO.
  const qsizetype i = kinds.indexOf(tipo);
  return i < 0 ? 0 : int(i);
}

QString ChooseReportSQL(int count) {
  // Builds one select per id and tags its row with the constant ordem, so that sorting by it
  // restores the order of the ids. For count 2 the parts read :id0 with 0 and :id1 with 1. With
  // count 0 only the order clause would remain, so ChooseReport runs no query for an empty list.
  QStringList parts;
  for (int i = 0; i < count; ++i)
    parts << QStringLiteral("select id, titulo, tipo, %1 as ordem from sistema_relatorios where id = :id%1").arg(i);
  return parts.join(QStringLiteral("\runion\r")) + QStringLiteral("\rorder by ordem");
}

QPixmap ChoiceIcon(int index) {
  // An index outside 0 to 9 is moved to the nearest end: 12 gives 9 and -3 gives 0.
  return Icons::pixmap(QStringLiteral("choice"), qBound(0, index, 9), QSize(68, 68));
}

Tsist_KernelMSGiTEM::Tsist_KernelMSGiTEM(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_KernelMSGiTEM"));
  setFixedSize(509, 297);
  SetPanelColor(this, Qt::white);
  QVBoxLayout* root = MakeFramelessDialog(this, QString(), &form_ImgClose, {.titlePanel = &PnTitulo});
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  root->addWidget(Panel1, 1);
  auto* body = new QVBoxLayout(Panel1);
  body->setContentsMargins(16, 21, 28, 28);
  ListView1 = new QListWidget(Panel1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setViewMode(QListView::IconMode);
  ListView1->setIconSize(QSize(68, 68));
  ListView1->setFrameShape(QFrame::NoFrame);
  ListView1->setMovement(QListView::Static);
  ListView1->setResizeMode(QListView::Adjust);
  ListView1->setWordWrap(true);
  ListView1->setGridSize(QSize(110, 110));
  ListView1->setCursor(Qt::PointingHandCursor);
  body->addWidget(ListView1);
  // Choosing hangs on the selection, not on a click, so a single click that selects an item also
  // closes the dialog.
  connect(ListView1, &QListWidget::itemSelectionChanged, this, &Tsist_KernelMSGiTEM::ListView1SelectItem);
  // The form sees the keys first: the list would take the digits for its
  // keyboard search.
  ListView1->installEventFilter(this);
}

void Tsist_KernelMSGiTEM::setTitle(const QString& title) {
  SetTitleCaption(PnTitulo, QStringLiteral("    ") + title);
  setProperty("scriptTitle", QStringLiteral("    ") + title);
}

void Tsist_KernelMSGiTEM::addItem(const QString& caption, int icon) {
  auto* it = new QListWidgetItem(QIcon(ChoiceIcon(icon)), caption, ListView1);
  it->setData(Qt::UserRole, icon);
  // property() returns a copy, so the list is read, extended and stored again to stay in step with
  // the items.
  QStringList captions = property("scriptButtons").toStringList();
  captions << caption;
  setProperty("scriptButtons", captions);
}

void Tsist_KernelMSGiTEM::ListView1SelectItem() {
  const QList<QListWidgetItem*> sel = ListView1->selectedItems();
  // The signal also comes when a selection is cleared, which is no choice.
  if (sel.isEmpty()) return;
  choose(ListView1->row(sel.first()));
}

void Tsist_KernelMSGiTEM::choose(int index) {
  Resultado = index;
  accept();
}

// Turns a typed 1 to 9 into a position, so "3" picks index 2. It returns true for a digit beyond
// the list too, which keeps that key from the list's keyboard search.
bool Tsist_KernelMSGiTEM::digitKey(const QKeyEvent* e) {
  const QString t = e->text();
  if (t.size() != 1 || t.at(0) < QLatin1Char('1') || t.at(0) > QLatin1Char('9')) return false;
  const int index = t.at(0).digitValue() - 1;
  // A digit beyond the list names nothing.
  if (index < ListView1->count()) choose(index);
  return true;
}

bool Tsist_KernelMSGiTEM::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::KeyPress && digitKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void Tsist_KernelMSGiTEM::keyPressEvent(QKeyEvent* e) {
  if (digitKey(e)) return;
  // Only Escape goes on to QDialog, which rejects the dialog; Enter and other keys that arrive
  // here do nothing.
  if (e->key() == Qt::Key_Escape) QDialog::keyPressEvent(e);
}

int ChooseItem(const QString& Titulo, const QStringList& Itens, const QList<int>& Icones) {
  Tsist_KernelMSGiTEM dlg;
  dlg.setTitle(Titulo);
  dlg.setProperty("scriptText", Titulo);
  dlg.ListView1->clear();
  // Icones may be shorter than Itens; the items left over get icon 0.
  for (qsizetype i = 0; i < Itens.size(); ++i) dlg.addItem(Itens[i], i < Icones.size() ? Icones[i] : 0);
  dlg.Resultado = -1;
  ShowModalDimmed(&dlg);
  return dlg.Resultado;
}

int ChooseReport(const QString& Titulo, const QList<int>& Ids) {
  Tsist_KernelMSGiTEM dlg;
  TQryCONSULTA q(&DefaultConnection());
  dlg.setTitle(Titulo);
  dlg.setProperty("scriptText", Titulo);
  dlg.ListView1->clear();
  // Holds the id of each row in the list. Ids without a row in the table are missing from both, so
  // positions in Ids would not do: for 7, 8, 9 with no report 8, the second item is 9.
  QList<int> listed;
  if (!Ids.isEmpty()) {
    q.setSQL(ChooseReportSQL(int(Ids.size())));
    for (qsizetype i = 0; i < Ids.size(); ++i) q.setParam(QStringLiteral("id%1").arg(i), Ids[i]);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
      dlg.addItem(q.fieldByName(QStringLiteral("titulo")).asString(),
                  ReportKindIcon(q.fieldByName(QStringLiteral("tipo")).asString()));
      listed << q.fieldByName(QStringLiteral("id")).asInteger();
    }
  }
  dlg.Resultado = -1;
  ShowModalDimmed(&dlg);
  // Covers a dialog left without a choice, where Resultado is still -1.
  if (dlg.Resultado < 0 || dlg.Resultado >= listed.size()) return -1;
  return listed[dlg.Resultado];
}
