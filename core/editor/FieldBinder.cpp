/*
 * Moves values both ways between entry widgets and the fields of one dataset. Dataset signals run
 * load(), which turns each bound field into text and hands it to the widget according to its
 * class; store() reads the texts back, and entryValue() makes a typed or null value of each. Both
 * directions hold loading_ while they run, so a signal raised halfway cannot start a second pass
 * over the controls.
 */
#include "core/editor/FieldBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/TMaskEdit.h"

FieldBinder::FieldBinder(TClientDataSet* ds, QObject* parent) : QObject(parent), ds_(ds) {
  // With this as the context object, Qt drops the three connections when the binder is destroyed.
  connect(ds_, &TClientDataSet::currentChanged, this, [this] { load(); });
  connect(ds_, &TClientDataSet::stateChanged, this, [this] { load(); });
  connect(ds_, &TClientDataSet::dataChanged, this, [this] { load(); });
}

void FieldBinder::bind(QWidget* control, const QString& field) {
  Binding b{control, ds_->fieldByName(field), {}, {}};
  // The flag follows the field's name: CPF_CNPJ, for example, is formatted on store, in whatever
  // case it is written.
  b.cpf = field.contains(QStringLiteral("cpf"), Qt::CaseInsensitive);
  bindings_ << b;
}

void FieldBinder::bindCheck(QCheckBox* box, const QString& field, const QString& on, const QString& off) {
  bindings_ << Binding{box, ds_->fieldByName(field), on, off};
}

QWidget* FieldBinder::control(const QString& field) const {
  for (const Binding& b : bindings_)
    if (b.field->fieldName().compare(field, Qt::CaseInsensitive) == 0) return b.control;
  return nullptr;
}

void FieldBinder::load() {
  if (loading_ || !ds_->active()) return;
  loading_ = true;
  // A browsed dataset without rows blanks the controls. In another state the fields are read even
  // if isEmpty() is true, so a first row being inserted shows its values.
  const bool empty = ds_->isEmpty() && ds_->state() == TClientDataSet::State::Browse;
  for (const Binding& b : bindings_) {
    const QVariant v = empty ? QVariant() : b.field->value();
    QString text;
    if (v.isValid() && !v.isNull()) {
      // These patterns must match what entryValue() parses, or a date nobody touched would fail on
      // store.
      if (b.field->dataType() == FieldType::Date) text = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
      else if (b.field->dataType() == FieldType::DateTime)
        text = v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
      else text = b.field->asString();
    }
    // A TMaskEdit is also a QLineEdit, so it has to be tested first or its text would bypass
    // setMaskedText().
    if (auto* m = qobject_cast<TMaskEdit*>(b.control)) m->setMaskedText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(b.control)) e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(b.control)) {
      const int at = c->findText(text);
      // A text missing from the list is still shown in an editable box; a fixed list is deselected
      // so that the previous row's choice does not remain.
      if (at >= 0) c->setCurrentIndex(at);
      else if (c->isEditable()) c->setEditText(text);
      else c->setCurrentIndex(-1);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(b.control)) {
      // setPlainText() resets the cursor and the undo history, so an equal text is not set again.
      if (p->toPlainText() != text) p->setPlainText(text);
    } else if (auto* k = qobject_cast<QCheckBox*>(b.control)) k->setChecked(!text.isEmpty() && text == b.on);
  }
  loading_ = false;
}

QString FieldBinder::textOf(const Binding& b) const {
  if (auto* e = qobject_cast<QLineEdit*>(b.control)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(b.control)) return c->currentText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(b.control)) return p->toPlainText();
  if (auto* k = qobject_cast<QCheckBox*>(b.control)) return k->isChecked() ? b.on : b.off;
  return QString();
}

void FieldBinder::store() {
  // A load() started by one setValue() would overwrite the boxes not yet read with the row's old
  // values.
  loading_ = true;
  try {
    for (const Binding& b : bindings_) {
      const auto* m = qobject_cast<TMaskEdit*>(b.control);
      QString text = textOf(b);
      if (b.cpf) text = cpfCnpjValue(text);
      b.field->setValue(entryValue(b.field->dataType(), text, m ? m->editMaskText() : QString()));
    }
  } catch (...) {
    // Without this reset a single bad date would make load() ignore later signals.
    loading_ = false;
    throw;
  }
  loading_ = false;
}

void FieldBinder::setReadOnly(bool on) {
  for (const Binding& b : bindings_) {
    // Text boxes stay enabled so that their content can still be selected and copied; the other
    // controls have no such mode and are disabled.
    if (auto* e = qobject_cast<QLineEdit*>(b.control)) e->setReadOnly(on);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(b.control)) p->setReadOnly(on);
    else b.control->setEnabled(!on);
  }
}

QVariant FieldBinder::entryValue(FieldType type, const QString& text, const QString& mask) {
  QString typed = text;
  // Characters at literal positions and unfilled blanks do not count as typed. If the slashes are
  // literals and the blank is an underscore, "__/__/____" leaves nothing and gives null, while
  // "01/__/____" leaves "01" and is refused by the date check below.
  if (!mask.isEmpty()) {
    const EditMask m(mask);
    QString rest;
    for (int i = 0; i < typed.size(); ++i) {
      const bool literal = i < m.length() && m.isLiteral(i);
      if (!literal && typed[i] != m.blank()) rest += typed[i];
    }
    if (rest.trimmed().isEmpty()) return QVariant();
  }
  if (type == FieldType::Date || type == FieldType::DateTime) {
    typed = typed.trimmed();
    if (typed.isEmpty()) return QVariant();
    // The first ten characters are the day and the rest the clock: "05/03/2024 14:30" splits into
    // 5 March 2024 and "14:30".
    const QDate day = QDate::fromString(typed.left(10), QStringLiteral("dd/MM/yyyy"));
    if (!day.isValid()) throw Exception(QStringLiteral("'%1' não é uma data válida").arg(typed));
    if (type == FieldType::Date) return day;
    // Without unfilled positions, an empty clock or a lone colon means midnight; a half-typed
    // "14:" throws.
    const QString clock = typed.mid(10).trimmed().remove(u'_');
    QTime t(0, 0);
    if (!clock.isEmpty() && clock != QLatin1String(":")) {
      t = QTime::fromString(clock, QStringLiteral("HH:mm"));
      if (!t.isValid()) throw Exception(QStringLiteral("'%1' não é uma hora válida").arg(clock));
    }
    return QDateTime(day, t);
  }
  if (type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::AutoInc) {
    if (typed.trimmed().isEmpty()) return QVariant();
    return typed.trimmed().toInt();
  }
  if (typed.trimmed().isEmpty()) return QVariant();
  // The text goes back untrimmed; only one made up entirely of spaces becomes null.
  return typed;
}

QString FieldBinder::cpfCnpjValue(const QString& text) {
  const QString formatted = FormatCpfCnpj(text);
  return formatted.isEmpty() ? text : formatted;
}
