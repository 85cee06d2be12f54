/*
 * Builds the dialog that edits an expression text beside a tree of data sets, variables and
 * functions. Each insertable tree item carries its ready-made text in a data role, so insertItem()
 * copies that text without knowing what kind of item it is. Field names are asked of the caller's
 * DesignerData when a data set is first expanded. EditExpression() runs the dialog and hands the
 * text back when it is accepted.
 */
#include "reports/designer/ExpressionEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/ModalDimmed.h"
#include "reports/runner/ReportFunctions.h"

namespace {
enum Role { KindRole = Qt::UserRole + 1, InsertRole, DataSetRole };
// DataSetNode is 0, which is also what toInt() gives for an item without KindRole. The group items
// are therefore marked GroupNode, or expand() would take them for data sets.
enum Kind { DataSetNode, FieldNode, VariableNode, FunctionNode, GroupNode };
}  // namespace

QStringList DesignerData::functions() {
  QStringList out = {QStringLiteral("IIF(Condição, Valor1, Valor2)"), QStringLiteral("FormatFloat('#,##0.00', Valor)"),
                     QStringLiteral("FormatDateTime('dd/mm/yyyy', Data)"), QStringLiteral("Format('%2.2n', Valor)"),
                     QStringLiteral("Copy(Texto, Inicio, Tamanho)"), QStringLiteral("Pos(Parte, Texto)"),
                     QStringLiteral("Trim(Texto)"), QStringLiteral("UpperCase(Texto)"), QStringLiteral("LowerCase(Texto)"),
                     QStringLiteral("Length(Texto)"), QStringLiteral("IntToStr(Valor)"), QStringLiteral("FloatToStr(Valor)"),
                     QStringLiteral("StrToFloat(Texto)"), QStringLiteral("StrToInt(Texto)"), QStringLiteral("DateToStr(Data)"),
                     QStringLiteral("SUM(Valor, Banda)"), QStringLiteral("COUNT(Banda)"), QStringLiteral("Date"),
                     QStringLiteral("Now"), QStringLiteral("Page#"), QStringLiteral("TotalPages#"), QStringLiteral("Line#")};
  // The runner's own functions follow the fixed list, so a new declaration there shows up in the
  // editor without a change here.
  for (const ReportFunctions::Declaration& d : ReportFunctions::declarations()) out << d.name;
  return out;
}

// Vendas and Total give Vendas."Total". The brackets are left to the caller, because a barcode's
// Expression takes the text without them.
QString DesignerData::fieldExpression(const QString& dataSet, const QString& field) {
  return dataSet + QStringLiteral(".\"") + field + QLatin1Char('"');
}

// data_ is a reference, so the caller's DesignerData must outlive the dialog: expand() still calls
// its fields function while the dialog is open.
TExpressionEditor::TExpressionEditor(const DesignerData& data, QWidget* parent) : QDialog(parent), data_(data) {
  setObjectName(QStringLiteral("ExpressionEditor"));
  setWindowTitle(QStringLiteral("Editor de expressões"));
  resize(760, 460);
  auto* split = new QSplitter(this);
  Texto = new QPlainTextEdit(split);
  Texto->setObjectName(QStringLiteral("Texto"));
  Texto->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
  Arvore = new QTreeWidget(split);
  Arvore->setObjectName(QStringLiteral("Arvore"));
  Arvore->setHeaderLabel(QStringLiteral("Dados, variáveis e funções"));
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  auto* dados = new QTreeWidgetItem(Arvore, {QStringLiteral("Dados")});
  dados->setData(0, KindRole, GroupNode);
  for (const QString& ds : data.dataSets) {
    auto* n = new QTreeWidgetItem(dados, {ds});
    n->setData(0, KindRole, DataSetNode);
    // The data set has no children yet, so the expand arrow has to be forced; without it the user
    // could not trigger the loading in expand().
    n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  auto* vars = new QTreeWidgetItem(Arvore, {QStringLiteral("Variáveis")});
  vars->setData(0, KindRole, GroupNode);
  for (const QString& v : data.variables) {
    auto* n = new QTreeWidgetItem(vars, {v});
    n->setData(0, KindRole, VariableNode);
    n->setData(0, InsertRole, QLatin1Char('[') + v + QLatin1Char(']'));
  }
  auto* funcs = new QTreeWidgetItem(Arvore, {QStringLiteral("Funções")});
  funcs->setData(0, KindRole, GroupNode);
  for (const QString& f : DesignerData::functions()) {
    auto* n = new QTreeWidgetItem(funcs, {f});
    n->setData(0, KindRole, FunctionNode);
    // Names ending in # are inserted as a whole expression, so Page# becomes [Page#]. A function
    // such as Trim(Texto) goes in bare, to be placed inside brackets.
    n->setData(0, InsertRole, f.endsWith(QLatin1Char('#')) ? QLatin1Char('[') + f + QLatin1Char(']') : f);
  }
  Arvore->expandItem(dados);
  Arvore->expandItem(vars);
  connect(Arvore, &QTreeWidget::itemExpanded, this, &TExpressionEditor::expand);
  // Double click or Enter on an item.
  connect(Arvore, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* i) { insertItem(i); });

  btOk = new QPushButton(QStringLiteral("Ok"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  // With auto-default on, Enter in the tree could also press a button and close the dialog, while
  // here Enter has to insert the item.
  btOk->setAutoDefault(false);
  btCancelar->setAutoDefault(false);
  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  auto* hint = new QLabel(QStringLiteral("Expressões entre [ ]; duplo clique ou Enter insere no cursor."), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hint, 1);
  buttons->addWidget(btOk);
  buttons->addWidget(btCancelar);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(split, 1);
  lay->addLayout(buttons);
  Texto->setFocus();
}

void TExpressionEditor::expand(QTreeWidgetItem* item) {
  // Existing children mean the fields were already loaded, so expanding again neither asks nor
  // duplicates them.
  if (item->data(0, KindRole).toInt() != DataSetNode || item->childCount() > 0 || !data_.fields) return;
  const QString ds = item->text(0);
  for (const QString& f : data_.fields(ds)) {
    auto* n = new QTreeWidgetItem(item, {f});
    n->setData(0, KindRole, FieldNode);
    n->setData(0, InsertRole, QLatin1Char('[') + DesignerData::fieldExpression(ds, f) + QLatin1Char(']'));
  }
  // A data set that returned no fields loses the forced arrow.
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Groups and data sets have no InsertRole, so their text is empty and activating them leaves the
// editor as it is. Text selected in the editor is replaced by the insertion.
void TExpressionEditor::insertItem(QTreeWidgetItem* item) {
  const QString text = item ? item->data(0, InsertRole).toString() : QString();
  if (text.isEmpty()) return;
  Texto->insertPlainText(text);
  Texto->setFocus();
}

void TExpressionEditor::setText(const QString& text) { Texto->setPlainText(text); }

QString TExpressionEditor::text() const {
  QString t = Texto->toPlainText();
  // Lines in templates end with CR LF.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The line ends were reduced to LF just before; otherwise a CR LF already present would turn
  // into CR CR LF.
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return t;
}

// On cancel the caller's text is left untouched, as it is assigned after the dialog was accepted.
bool EditExpression(const DesignerData& data, QString& text, QWidget* parent) {
  TExpressionEditor editor(data, parent);
  editor.setText(text);
  if (ShowModalPlain(&editor) != QDialog::Accepted) return false;
  text = editor.text();
  return true;
}
