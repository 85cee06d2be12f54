/*
 * Asks for a set of values in one modal form, built at run time with a caption and an input per
 * question. PerguntarValores turns its parallel lists into TPergunta records;
 * PerguntarValoresDataSet sorts them by id, builds and runs the form, and reads the answers back.
 * Input i in controls belongs to question i, which the answers and the Enter key rely on. An event
 * filter on the inputs leads focus changes to ControlEnter and ControlExit and keys to
 * FormKeyPress. NoClose, NoVerifi, closing_ and refocus_ decide whether leaving a field checks it
 * and whether Confirmar may close the form.
 */
#include "core/ui/sist_RelatorioFiltro_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

using namespace AskValues;

namespace {
constexpr int kFormWidth = 497;
constexpr int kMargin = 20;
const char* const kDateMask = "99/99/9999";

// makeControl stores the kind as a number in the property "askKind", and answerOf and FormKeyPress
// cast the widget by it. A widget without the property reads as 0, which is Mask, so new kinds of
// input must set it.
enum class ControlKind { Mask, List, Money, Password };
ControlKind kindOf(const QWidget* w) { return ControlKind(w->property("askKind").toInt()); }

void setBackground(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// A date field is known by its mask alone, not by the question's type.
bool isDateControl(const QWidget* w) {
  auto* m = qobject_cast<const TMaskEdit*>(w);
  return m && m->editMaskText().contains(QLatin1String(kDateMask));
}
}  // namespace

TPergunta PerguntaFromFields(const QVariantMap& fields) {
  // Field names match without regard to case. A missing field gives an invalid QVariant, which
  // becomes 0 or an empty string below.
  auto get = [&](const char* name) -> QVariant {
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
      if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return it.value();
    return {};
  };
  TPergunta p;
  p.id = get("id").toInt();
  p.descricao = get("descricao").toString();
  p.tipo = get("tipo").toString();
  p.mascara = get("mascara").toString();
  p.tamanho = get("tamanho").toInt();
  p.default_ = get("default").toString();
  p.opcoes = get("opcoes").toString();
  p.valor = get("valor").toString();
  return p;
}

// Supplies the names offered by a tpAssinatura question: the users whose funcao is one of the five
// listed.
QString SignersSQL() {
  return QStringLiteral(
      "select nome\rfrom sistema_usuarios\rwhere funcao in (\r   \"ESCREVENTE\"\r  ,\"SUBSTITUTO\"\r  ,\"SUBSTITUTA\"\r"
      "  ,\"TABELIÃO\"\r  ,\"TABELIÃ\")");
}

Tsist_RelatorioFiltro::Tsist_RelatorioFiltro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_RelatorioFiltro"));
  setWindowTitle(QStringLiteral("Janela de filtragem"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetPanelColor(this, QColor(0xFEFEFE));
  setFont(QFont(QStringLiteral("Tahoma")));
  setFixedWidth(kFormWidth);
  PnTitulo = MakeTitlePanel(this, QString(), &form_ImgClose);
  PnTitulo->setGeometry(0, 0, kFormWidth, 35);
  PanelCorpo = new QFrame(this);
  PanelCorpo->setObjectName(QStringLiteral("PanelCorpo"));
  PanelCorpo->setGeometry(kMargin, 35 + kMargin, kFormWidth - 2 * kMargin, 26);
  auto* strip = new QFrame(this);
  strip->setObjectName(QStringLiteral("PanelBotoes"));
  // Gets only its size here; build() moves it once the number of questions gives the height of the
  // form.
  strip->resize(kFormWidth - 2 * kMargin, 76);
  auto* line = new QFrame(strip);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(0, 0, strip->width(), 2);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, strip);
  btCancelar->setGeometry(239, 20, 100, 39);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, strip);
  btConfirmar->setGeometry(352, 20, 100, 39);
  connect(btConfirmar, &TPanelButton::clicked, this, &Tsist_RelatorioFiltro::BtnOkClick);
  connect(btCancelar, &TPanelButton::clicked, this, &Tsist_RelatorioFiltro::BtnCancelarClick);
  // The close icon acts just like Cancelar.
  connect(form_ImgClose, &TImage::clicked, this, &Tsist_RelatorioFiltro::BtnCancelarClick);
}

// Creates the input for one question and places it in its row. The panel owns the widget; the
// caller adds it to controls, which the event filter needs to recognise it.
QWidget* Tsist_RelatorioFiltro::makeControl(const TPergunta& p, int row) {
  const TTipos tipo = TTiposUtils::GetAs(p.tipo);
  QWidget* w = nullptr;
  const QString def = p.default_.trimmed();
  switch (tipo) {
    case TTipos::tpLista:
    case TTipos::tpOpcoes:
    case TTipos::tpAssinatura: {
      auto* cb = new QComboBox(PanelCorpo);
      cb->setMaxVisibleItems(8);
      // Only tpLista lets the user type a value that is not in the list; the other two kinds are
      // limited to their entries.
      cb->setEditable(tipo == TTipos::tpLista);
      QStringList options;
      if (tipo == TTipos::tpAssinatura) {
        TQryCONSULTA q(&DefaultConnection());
        q.setSQL(SignersSQL());
        q.open();
        for (q.first(); !q.eof(); q.next()) options << q.field(0).asString().trimmed();
      } else {
        options = ParseOptions(p.opcoes);
      }
      cb->addItems(options);
      // Starts with nothing selected, so that the rules below alone decide the first value.
      cb->setCurrentIndex(-1);
      if (tipo == TTipos::tpAssinatura && !options.isEmpty()) cb->setCurrentIndex(0);
      // The default is looked up without regard to case.
      if (!def.isEmpty()) {
        int found = -1;
        for (int i = 0; i < cb->count(); ++i)
          if (cb->itemText(i).compare(p.default_, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
          }
        // A default that is not among the options is added at the end so that it can be selected:
        // with A and B, a default C becomes index 2.
        if (found < 0) {
          cb->addItem(p.default_);
          found = cb->count() - 1;
        }
        cb->setCurrentIndex(found);
      }
      // A closed list that has entries never starts blank, while an open one without a default
      // starts with empty text.
      if (tipo != TTipos::tpLista && cb->currentIndex() < 0 && cb->count() > 0) cb->setCurrentIndex(0);
      if (tipo == TTipos::tpLista && def.isEmpty()) cb->setEditText(QString());
      cb->setProperty("askKind", int(ControlKind::List));
      w = cb;
      break;
    }
    case TTipos::tpMoeda: {
      auto* e = new QLineEdit(PanelCorpo);
      e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // An amount starts as a complete formatted text, because MoneyAfterKey works out each new
      // text from the current one.
      e->setText(def.isEmpty() ? QStringLiteral("R$ 0,00") : p.default_);
      e->setProperty("askKind", int(ControlKind::Money));
      w = e;
      break;
    }
    case TTipos::tpSenha: {
      auto* e = new QLineEdit(PanelCorpo);
      e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      e->setEchoMode(QLineEdit::Password);
      e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
      // A tamanho of 0 sets no limit.
      if (p.tamanho > 0) e->setMaxLength(p.tamanho);
      e->setProperty("askKind", int(ControlKind::Password));
      w = e;
      break;
    }
    default: {
      auto* e = new TMaskEdit(PanelCorpo);
      // MAIUSCULO in the mask field is a keyword, not a mask: it switches on upper case and leaves
      // the input unmasked.
      const bool upper = p.mascara == QLatin1String("MAIUSCULO");
      if (!upper) e->setEditMask(p.mascara);
      e->setUpperCase(upper);
      // The length applies only to an input without a mask.
      if (p.tamanho > 0 && e->mask().isEmpty()) e->setMaxLength(p.tamanho);
      // The wording of the question turns on the CPF/CNPJ check in ControlExit; changing a
      // description can therefore switch the check off.
      e->isCpfCnpj = p.descricao.toUpper().contains(QLatin1String("CPF/CNPJ"));
      if (!p.default_.isEmpty()) e->setMaskedText(p.default_);
      e->setProperty("askKind", int(ControlKind::Mask));
      w = e;
      break;
    }
  }
  // The id is padded to three digits, so question 7 becomes PRM007 and its caption CAP007.
  w->setObjectName(QStringLiteral("PRM%1").arg(p.id, 3, 10, QLatin1Char('0')));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(12);
  w->setFont(f);
  w->setGeometry(99, 38 * row, PanelCorpo->width() - 100, 26);
  setBackground(w, QColor(0xFEFEFE));
  w->installEventFilter(this);
  // An editable list holds a line edit of its own, so that one is watched too; the filter treats
  // it as part of the list.
  if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->installEventFilter(this);
  return w;
}

// Fills the form from the questions. Captions and controls are appended, so it is meant to run
// once per form.
void Tsist_RelatorioFiltro::build(const QString& titulo, const TPerguntas& perguntas) {
  SetTitleCaption(PnTitulo, QStringLiteral("    ") + titulo);
  setProperty("scriptTitle", QStringLiteral("    ") + titulo);
  setProperty("scriptText", titulo);
  QStringList descr;
  for (int r = 0; r < perguntas.size(); ++r) {
    const TPergunta& p = perguntas[r];
    // The box shows at most the first 18 characters of the question.
    auto* cap = new QLabel(p.descricao.left(18), PanelCorpo);
    cap->setObjectName(QStringLiteral("CAP%1").arg(p.id, 3, 10, QLatin1Char('0')));
    cap->setAlignment(Qt::AlignCenter);
    cap->setFrameShape(QFrame::Box);
    cap->setGeometry(0, 38 * r, 100, 26);
    SetPanelColor(cap, QColor(0x0080FF));
    SetTextColor(cap, Qt::white);
    // The caption box is narrow: a long caption takes a smaller size so that
    // it is read whole (the full text stays in the hint).
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(10);
    while (f.pointSize() > 7 && QFontMetrics(f).horizontalAdvance(cap->text()) > 94) f.setPointSize(f.pointSize() - 1);
    cap->setFont(f);
    cap->setToolTip(p.descricao);
    captions << cap;
    controls << makeControl(p, r);
    descr << p.descricao;
  }
  setProperty("scriptButtons", descr);
  const int n = int(perguntas.size());
  // Rows are 38 pixels apart and 26 high. With three questions lastTop is 76 and the form is 262
  // high; the panel, which starts at 55, ends at 157 and the button strip begins at 166.
  const int lastTop = 38 * (n - 1);
  const int height = lastTop + 26 + 160;
  setFixedHeight(height);
  PanelCorpo->resize(PanelCorpo->width(), lastTop + 26);
  if (auto* strip = findChild<QFrame*>(QStringLiteral("PanelBotoes"))) strip->move(kMargin, height - kMargin - 76);
  QWidget* prev = nullptr;
  // Tab follows the rows from top to bottom.
  for (QWidget* c : controls) {
    if (prev) setTabOrder(prev, c);
    prev = c;
  }
  Resposta = false;
  NoVerifi = false;
}

QString Tsist_RelatorioFiltro::answerOf(int index) const {
  // An index outside the list gives null and so an empty answer.
  QWidget* w = controls.value(index);
  if (!w) return QString();
  switch (kindOf(w)) {
    case ControlKind::Mask: {
      auto* m = static_cast<TMaskEdit*>(w);
      if (isDateControl(m)) return NormalizeDate(m->text());
      // Underscores are removed after the mask has turned the text into its stored form, so such
      // an answer never contains one.
      QString t = m->mask().stored(m->text());
      t.remove(QLatin1Char('_'));
      return t;
    }
    case ControlKind::List:
      return static_cast<QComboBox*>(w)->currentText();
    // An amount is returned as shown, currency sign included, for example "R$ 0,00".
    case ControlKind::Money:
    case ControlKind::Password:
      return static_cast<QLineEdit*>(w)->text();
  }
  return QString();
}

void Tsist_RelatorioFiltro::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!controls.isEmpty()) controls.first()->setFocus(Qt::OtherFocusReason);
}

void Tsist_RelatorioFiltro::BtnOkClick() {
  // Set by ControlExit when the user chose to correct a CPF/CNPJ; the form then stays open until
  // another field has been entered.
  if (NoClose) return;
  Resposta = true;
  // Must come before accept(): closing takes the focus from the current field, and ControlExit
  // would otherwise check it and might ask a question.
  closing_ = true;
  accept();
}

void Tsist_RelatorioFiltro::BtnCancelarClick() {
  // Leaving the form without an answer skips the field checks; Resposta stays false.
  NoVerifi = true;
  closing_ = true;
  reject();
}

void Tsist_RelatorioFiltro::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    closing_ = true;
    reject();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // An Enter that arrives here has no known input, so FormKeyPress gets null and looks for the
    // focused one. QDialog never sees the key and can't press a default button.
    FormKeyPress(nullptr, e);
    return;
  }
  QDialog::keyPressEvent(e);
}

// Returns true when the key has been dealt with and must not reach the input. Enter moves to the
// next input and confirms on the last one; with no input focused it goes to the first.
bool Tsist_RelatorioFiltro::FormKeyPress(QWidget* control, QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    QWidget* focused = control;
    if (!focused) {
      QWidget* f = QApplication::focusWidget();
      // The focus may lie on a child, such as the line edit of a list, so the input that contains
      // it is looked up.
      for (QWidget* c : controls)
        if (f && (c == f || c->isAncestorOf(f))) focused = c;
    }
    if (focused && !controls.isEmpty() && focused == controls.last()) {
      BtnOkClick();
    } else if (focused) {
      const qsizetype i = controls.indexOf(focused);
      if (i >= 0 && i + 1 < controls.size()) controls[i + 1]->setFocus(Qt::TabFocusReason);
    } else if (!controls.isEmpty()) {
      controls.first()->setFocus(Qt::TabFocusReason);
    }
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    closing_ = true;
    reject();
    return true;
  }
  if (control && kindOf(control) == ControlKind::Money) {
    auto* m = static_cast<QLineEdit*>(control);
    QChar key;
    if (e->key() == Qt::Key_Backspace) key = QLatin1Char('\b');
    else if (!e->text().isEmpty()) key = e->text().at(0);
    // Navigation keys keep working; every character is the money handler's.
    if (key.isNull()) {
      // Delete would change the formatted amount without passing through the money handler, so it
      // is swallowed; arrow keys return false and still move the cursor.
      return e->key() == Qt::Key_Delete;
    }
    // Without a result the text stays as it was. The key is consumed in both cases, so the line
    // edit never inserts a character by itself.
    if (const std::optional<QString> t = MoneyAfterKey(m->text(), key)) {
      m->setText(*t);
      m->setCursorPosition(int(t->size()));
    }
    return true;
  }
  return false;
}

void Tsist_RelatorioFiltro::ControlEnter(QWidget* control) {
  setBackground(control, QColor(0xD3E4F8));
  // When the focus returns to a field for correction, NoClose has to stay set. Entering a field in
  // any other way lifts the block.
  if (refocus_ == control) refocus_ = nullptr;
  else NoClose = false;
  if (kindOf(control) == ControlKind::Money) {
    auto* m = static_cast<QLineEdit*>(control);
    // Typing changes the amount at its end, so the cursor starts there.
    m->setCursorPosition(int(m->text().size()));
  }
}

void Tsist_RelatorioFiltro::ControlExit(QWidget* control) {
  setBackground(control, QColor(0xFEFEFE));
  // The colour is already reset at this point; a form that is closing needs nothing more.
  if (NoVerifi || closing_) return;
  auto* m = qobject_cast<TMaskEdit*>(control);
  if (!m) return;
  // Rewrites the date in its normalized form, the same one answerOf returns.
  if (isDateControl(m)) m->setMaskedText(NormalizeDate(m->text()));
  if (m->isCpfCnpj && !m->text().trimmed().isEmpty()) {
    // An empty result means the number was not accepted; otherwise the formatted number replaces
    // what was typed. A blank field is not checked at all.
    const QString f = FormatCpfCnpj(m->text());
    if (!f.isEmpty()) {
      m->setMaskedText(f);
    } else if (AskYesNo(QStringLiteral("CPF/CNPJ inválido, deseja corrigir?"))) {
      // Reached when the user wants to correct the number. Answering no leaves the text as typed
      // and does not block Confirmar.
      NoClose = true;
      // Set before setFocus(), which can run ControlEnter at once; without the mark that call
      // would clear NoClose again.
      refocus_ = m;
      m->setFocus(Qt::OtherFocusReason);
      // Once the field has the focus the mark has done its work; left in place, it would make a
      // later entry keep the block.
      if (m->hasFocus()) refocus_ = nullptr;
    }
  }
}

bool Tsist_RelatorioFiltro::eventFilter(QObject* o, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(o);
  // The line edit inside an editable list stands for the list.
  if (w && !controls.contains(w) && w->parentWidget() && controls.contains(w->parentWidget())) w = w->parentWidget();
  if (!w || !controls.contains(w)) return QDialog::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::KeyPress:
      if (o != w) return false;  // the list handles it once
      return FormKeyPress(w, static_cast<QKeyEvent*>(e));
    case QEvent::FocusIn: {
      if (o != w) return false;
      const auto r = static_cast<QFocusEvent*>(e)->reason();
      // Opening a drop-down or switching windows, as the question box does, is not entering or
      // leaving a field. Such changes only restore the colour here and run no check on the way
      // out.
      if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) ControlEnter(w);
      else setBackground(w, QColor(0xD3E4F8));
      break;
    }
    case QEvent::FocusOut: {
      if (o != w) return false;
      const auto r = static_cast<QFocusEvent*>(e)->reason();
      if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) ControlExit(w);
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(o, e);
}

bool PerguntarValoresDataSet(const QString& Titulo, TPerguntas& Perguntas, bool Exibir) {
  // The caller's own list is put in order of id, so rows and answers follow it; questions with
  // equal ids keep the order they came in.
  std::stable_sort(Perguntas.begin(), Perguntas.end(),
                   [](const TPergunta& a, const TPergunta& b) { return a.id < b.id; });
  Tsist_RelatorioFiltro form;
  form.build(Titulo, Perguntas);
  bool result = true;
  // Without Exibir no window appears: the result is true and the answers are the defaults as the
  // inputs hold them.
  if (Exibir) {
    ShowModalDimmed(&form);
    result = form.Resposta;
  }
  // The answers are written back even after Cancelar, so the caller has to look at the result
  // before using them.
  for (int i = 0; i < Perguntas.size(); ++i) Perguntas[i].valor = form.answerOf(i);
  return result;
}

void PerguntarValores(const QString& Titulo, const QStringList& Descricoes, const QStringList& Mascaras,
                      const QList<int>& Tamanhos, const QList<TTipos>& Tipos, const QStringList& Defaults,
                      const QStringList& Opcoes, TArrayString& Valores) {
  TPerguntas table;
  for (int i = 0; i < Descricoes.size(); ++i) {
    TPergunta p;
    // Numbering from 1 makes the sort by id keep the order of Descricoes.
    p.id = i + 1;
    p.descricao = Descricoes[i];
    // Descricoes sets the number of questions; the other lists may be shorter, and what they lack
    // becomes text type, size 0 or an empty string. The type travels as a word, which makeControl
    // turns back into a TTipos.
    p.tipo = KindWord(Tipos.value(i, TTipos::tpTexto));
    p.mascara = Mascaras.value(i);
    p.tamanho = Tamanhos.value(i, 0);
    p.default_ = Defaults.value(i);
    p.opcoes = Opcoes.value(i);
    table << p;
  }
  // Cleared first, so a cancelled form leaves Valores empty; a confirmed one gives a trimmed value
  // per question, in order.
  Valores.clear();
  if (PerguntarValoresDataSet(Titulo, table, true)) {
    for (const TPergunta& p : table) Valores << p.valor.trimmed();
  }
}
