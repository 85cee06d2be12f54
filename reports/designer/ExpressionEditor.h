#pragma once
// The expression editor of the report designer: the text of an object with
// its expressions, and lists of the data sets' fields, the variables and the
// functions, inserted at the cursor by a double click.
#include <QDialog>

#include "reports/designer/DesignerData.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TExpressionEditor : public QDialog {
  Q_OBJECT
 public:
  TExpressionEditor(const DesignerData& data, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  // Inserts the item's text at the cursor; a field or variable goes between brackets.
  void insertItem(QTreeWidgetItem* item);

  QTreeWidget* Arvore;
  QPlainTextEdit* Texto;
  QPushButton* btOk;
  QPushButton* btCancelar;

 private:
  void expand(QTreeWidgetItem* item);
  const DesignerData& data_;
};

// Edits the text in the expression editor; false when cancelled.
bool EditExpression(const DesignerData& data, QString& text, QWidget* parent = nullptr);
