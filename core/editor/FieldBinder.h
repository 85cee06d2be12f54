#pragma once
// Entry controls bound to the fields of a record editor's dataset: the
// current row fills them whenever it changes, and the typed values go back
// into the row before it is saved.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "core/dataset/TClientDataSet.h"

class QCheckBox;
class QWidget;
class TClientDataSet;
class TDataField;

class FieldBinder : public QObject {
  Q_OBJECT
 public:
  explicit FieldBinder(TClientDataSet* ds, QObject* parent = nullptr);

  // A QLineEdit (a TMaskEdit included), QComboBox or QPlainTextEdit.
  void bind(QWidget* control, const QString& field);
  // A check box that stores `on` when checked and `off` otherwise.
  void bindCheck(QCheckBox* box, const QString& field, const QString& on, const QString& off);
  QWidget* control(const QString& field) const;

  // The row into the controls.
  void load();
  // The controls into the row (which must be in insert or edit); throws
  // Exception for a date that does not read.
  void store();
  void setReadOnly(bool on);

  // The value typed in a box for a field of that type: a box left with only
  // its mask's separators and blanks is no value; dates are read day first.
  static QVariant entryValue(FieldType type, const QString& text, const QString& mask);
  // The CPF or CNPJ formatted when it is valid, else as typed.
  static QString cpfCnpjValue(const QString& text);

 private:
  struct Binding {
    QWidget* control;
    TDataField* field;
    QString on, off;
    bool cpf = false;
  };
  QString textOf(const Binding& b) const;
  TClientDataSet* ds_;
  QList<Binding> bindings_;
  bool loading_ = false;
};
