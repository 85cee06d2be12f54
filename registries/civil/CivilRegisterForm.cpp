/*
 * Runs a record window whose dataset, boxes and titles are built from one field table passed in
 * Setup. The constructor first adds the dataset fields, then the editor on top of them, then the
 * boxes, which FieldBinder ties to the fields by name. New values go from setValue into the row
 * and reach the boxes through Campos->load(); typed text comes back through Campos->store() when
 * Salvar runs. The dataset state decides, through editing(), whether the list or the record area
 * shows. Buttons and keys end in the same methods, and derived windows add their own values
 * through defaults().
 */
#include "registries/civil/CivilRegisterForm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/FieldBinder.h"
#include "core/editor/RecordFrame.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "reports/runner/sist_Relatorio_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

namespace CivilForm {
QString acervoMissingText() {
  return QStringLiteral("    ATENÇÃO\n\n    Não há nenhuma opção de \"CNJ/Acervo\" cadastrada (configuração CADPNXACV).\n"
                        "    Cadastre as opções nos dados do cartório antes de um novo registro.");
}

// The setting is copied first because replace works in place. Windows line ends are reduced to a
// single newline before the split, so "A\r\n\r\n B " gives "A" and "B"; an empty or blank setting
// gives an empty list, which makes Novo refuse.
QStringList settingLines(const QString& value) {
  QStringList out;
  for (const QString& line : QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}
}  // namespace CivilForm

// The base class is initialised before setup_, so it still reads the parameter while it is whole.
// After the move, the body must use setup_ and not setup. The steps below depend on their order:
// fields before the editor, Campos before buildRecordArea(), and the panels and buttons before
// AtualizarPaineis().
TCivilRegisterForm::TCivilRegisterForm(Setup setup, QWidget* parent)
    : TModuleForm(setup.className, setup.componentName, setup.caption, Qt::white, parent), setup_(std::move(setup)) {
  Tabela = new TClientDataSet(setup_.table, this);
  Tabela->addField(QStringLiteral("id"), FieldType::AutoInc)->DisplayLabel = QStringLiteral("Identificador");
  Tabela->addField(QStringLiteral("chave"), FieldType::String)->Visible = false;
  // Hidden fields are added here too: they get no box, but the row still carries them.
  for (const CivilForm::Field& f : setup_.fields) {
    TDataField* d = Tabela->addField(QString::fromLatin1(f.name), f.type);
    d->DisplayLabel = QString::fromUtf16(f.label);
    d->Visible = f.search;
  }

  RecordFrame::Frame frame = RecordFrame::Build(this);
  KernelBT = frame.bar;
  btImprimirCertidao = RecordFrame::OptionButton("btImprimirCertidao", QStringLiteral("Imprimir Certidão"), frame.buttons);
  btImprimirLivro = RecordFrame::OptionButton("btImprimirLivro", QStringLiteral("Imprimir Livro"), frame.buttons);
  RecordFrame::AddOptions(frame, {btImprimirCertidao, btImprimirLivro});

  Cadastro = std::make_unique<TTabela>(Tabela, nullptr, KernelBT);
  // The search flag copies the field's visibility, so an entry with search = false is left out of
  // both the list and the search. This relies on Visible having been set in the loop above.
  for (DB_Field& e : Cadastro->Fields) e.Busca = e.Campo->Visible;

  pnConsulta = frame.consulta;
  KernelPQ = new Tsist_KernelPQ(this);
  frame.consultaLayout->addWidget(KernelPQ);
  KernelPQ->Tabela = Cadastro.get();
  KernelPQ->CarregarPreferencias();

  // buildRecordArea() binds each box as it makes it, so the binder has to exist first.
  Campos = new FieldBinder(Tabela, this);
  pnCadastro = RecordFrame::AddRecordPage(frame, buildRecordArea());

  // The bar reports the clicked panel and the action is found by comparing pointers. EEditorAbort
  // ends an action silently; other standard exceptions are shown to the user instead of leaving
  // the slot.
  connect(KernelBT, &Tsist_KernelBT::panelClicked, this, [this](QWidget* p) {
    try {
      if (p == KernelBT->Ct_Novo_Pn) Novo();
      else if (p == KernelBT->Ct_Editar_Pn) Editar();
      else if (p == KernelBT->Ct_Salvar_Pn) Salvar();
      else if (p == KernelBT->Ct_Cancelar_Pn) Cancelar();
      else if (p == KernelBT->Ct_Visualizar_Pn) Visualizar();
      else if (p == KernelBT->Ct_Voltar_Pn) Voltar();
      else if (p == KernelBT->Ct_Imprimir_Pn) Imprimir();
      else if (p == btImprimirCertidao) ImprimirCertidao();
      else if (p == btImprimirLivro) ImprimirLivro();
    } catch (const EEditorAbort&) {
    } catch (const std::exception& e) {
      UiHooks::showException(e);
    }
  });

  // The boxes exist by now, so the acervo list can be filled. The same list later gives Novo its
  // default, the first line of the setting.
  acervo_ = CivilForm::settingLines(GetCadastroValue(QStringLiteral("CADPNXACV")));
  if (auto* c = qobject_cast<QComboBox*>(campo(QStringLiteral("acervo")))) c->addItems(acervo_);
  loadSuggestions();
  AtualizarPaineis();
}

// Defined here because the header only forward-declares TTabela, and the unique_ptr needs the
// complete type to delete it.
TCivilRegisterForm::~TCivilRegisterForm() = default;

// Walks the field table once and makes one box per entry that is not Hidden. Group frames appear
// in the order in which their titles first occur, and a later entry with a known title joins the
// existing frame, so the order of the table is the layout of the window.
QWidget* TCivilRegisterForm::buildRecordArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("DadosCadastrais"));
  auto* lay = new QVBoxLayout(area);
  lay->addWidget(RecordFrame::Heading(QStringLiteral("Dados Cadastrais"), area));
  QHash<QString, QFormLayout*> groups;
  for (const CivilForm::Field& f : setup_.fields) {
    if (f.kind == CivilForm::Kind::Hidden) continue;
    const QString group = QString::fromUtf16(f.group);
    // A reference into the hash: a new title yields a null pointer, and assigning form below
    // stores the layout for the next field of that group. Nothing else may be inserted into groups
    // while the reference is in use.
    QFormLayout*& form = groups[group];
    if (!form) {
      auto* box = new QGroupBox(group, area);
      form = new QFormLayout(box);
      lay->addWidget(box);
    }
    QWidget* parent = form->parentWidget();
    const QString name = QString::fromLatin1(f.name);
    QWidget* w = nullptr;
    switch (f.kind) {
      case CivilForm::Kind::Mask: {
        auto* m = new TMaskEdit(parent);
        m->setEditMask(QString::fromLatin1(f.mask));
        w = m;
        break;
      }
      case CivilForm::Kind::Choice:
      case CivilForm::Kind::Suggest: {
        auto* c = new QComboBox(parent);
        // Choice limits the clerk to the listed items; Suggest offers them but accepts other text.
        c->setEditable(f.kind == CivilForm::Kind::Suggest);
        c->addItems(f.choices);
        w = c;
        break;
      }
      case CivilForm::Kind::Memo: {
        auto* p = new QPlainTextEdit(parent);
        p->setFixedHeight(54);
        w = p;
        break;
      }
      case CivilForm::Kind::Check: {
        auto* k = new QCheckBox(QString::fromUtf16(f.caption), parent);
        // A check box has two stored texts instead of one value, so it is bound with the first two
        // choices; value() gives an empty string when one is missing. Since it carries its own
        // caption, its form row has no label.
        Campos->bindCheck(k, name, f.choices.value(0), f.choices.value(1));
        k->setObjectName(QStringLiteral("dbt") + name);
        k->installEventFilter(this);
        form->addRow(QString(), k);
        // Goes on with the next field, skipping the shared binding after the switch, which would
        // bind the box a second time.
        continue;
      }
      default:
        w = new QLineEdit(parent);
    }
    w->setObjectName(QStringLiteral("dbt") + name);
    // Routes the keys of the box through eventFilter(), which handles Enter, F3, F6 and Esc.
    w->installEventFilter(this);
    Campos->bind(w, name);
    form->addRow(QString::fromUtf16(f.caption), w);
  }
  lay->addStretch();
  return area;
}

// Hidden fields are never bound, so callers test the result of their cast before using the box.
QWidget* TCivilRegisterForm::campo(const QString& field) const { return Campos->control(field); }

// Fetches the ten most frequent values of the suggest column, leaving out null and empty ones;
// equal counts are sorted by the value itself. The column and table names are joined into the SQL
// because identifiers cannot be bound as parameters, so they must come from the window's Setup and
// not from typed text. Salvar runs it again so that a value just saved is counted.
void TCivilRegisterForm::loadSuggestions() {
  sugestoes_.clear();
  if (setup_.suggestField.isEmpty()) return;
  DbConnection& db = Cadastro->connection();
  const QString col = setup_.suggestField;
  const DbResult r = db.query(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + setup_.table +
                              QStringLiteral(" WHERE ") + col + QStringLiteral(" IS NOT NULL AND ") + col +
                              QStringLiteral(" <> '' GROUP BY ") + col + QStringLiteral(" ORDER BY COUNT(*) DESC, ") +
                              col + QStringLiteral(" LIMIT 10"));
  for (int i = 0; i < r.rowCount(); ++i) sugestoes_ << r.text(i, 0);
  if (auto* c = qobject_cast<QComboBox*>(campo(col))) {
    c->clear();
    c->addItems(sugestoes_);
  }
}

// Changes the row only. The box shows the value after the next Campos->load(), which is why Novo
// loads last.
void TCivilRegisterForm::setValue(const QString& field, const QVariant& v) { Tabela->fieldByName(field)->setValue(v); }

// Reads what the box shows now, which may be newer than the row, as typed text is stored only on
// save. Controls of other types, such as a check box, give an empty string.
QString TCivilRegisterForm::text(const QString& field) const {
  QWidget* w = campo(field);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  return QString();
}

bool TCivilRegisterForm::editing() const {
  return Tabela->state() == TClientDataSet::State::Insert || Tabela->state() == TClientDataSet::State::Edit;
}

// Opens a new row and fills it in layers: the proposed position, today's date, the first acervo
// line, the top suggestion, and then the window's own defaults(), which can therefore override the
// shared values. The check at the top also guarantees that acervo_.first() has an element.
void TCivilRegisterForm::Novo() {
  if (acervo_.isEmpty()) {
    UiHooks::showMessage(CivilForm::acervoMissingText());
    return;
  }
  try {
    Cadastro->Novo();
    // Kept as a member so that Salvar can tell whether the number shown is the number finally
    // written.
    proposta_ = CivilBook::propose(Cadastro->connection(), setup_.table);
    setValue(QStringLiteral("numero"), proposta_.numero);
    setValue(QStringLiteral("livro"), proposta_.livro);
    setValue(QStringLiteral("folha"), proposta_.folha);
    setValue(QStringLiteral("data"), QDate::currentDate());
    setValue(QStringLiteral("acervo"), acervo_.first());
    if (!setup_.suggestField.isEmpty())
      setValue(setup_.suggestField, sugestoes_.isEmpty() ? QVariant() : QVariant(sugestoes_.first()));
    defaults();
    Campos->load();
  } catch (const std::exception&) {
    Cadastro->Cancelar();
  }
  Campos->setReadOnly(false);
  AtualizarPaineis();
}

void TCivilRegisterForm::Editar() {
  // An empty list gives 0, which the next line treats as no record selected.
  const int id = Tabela->isEmpty() ? 0 : Tabela->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  try {
    Cadastro->Editar(id);
    Campos->setReadOnly(false);
  } catch (const std::exception& e) {
    Cadastro->Cancelar();
    UiHooks::showException(e);
  }
  AtualizarPaineis();
}

void TCivilRegisterForm::Salvar() {
  if (!editing()) return;
  // The null id matters after a failed save: the row may then be in Edit state instead of Insert,
  // and without this test the retry would take the path for existing records and get no number.
  const bool inserting = Tabela->state() == TClientDataSet::State::Insert ||
                         Tabela->fieldByName(QStringLiteral("id"))->isNull();
  try {
    // A value the binder refuses stops the save here, before the database is touched, with the
    // typed text still in the boxes.
    Campos->store();
  } catch (const Exception& e) {
    UiHooks::showMessage(e.message());
    return;
  }
  if (inserting) {
    try {
      const CivilBook::Saved s = CivilBook::saveNew(Cadastro->connection(), *Cadastro);
      // The position is taken again during the save. If the desk was shown 120 and another desk
      // saved 120 first, this row may get 121, and the clerk must be told because the number on
      // screen was different.
      if (!(s.position == proposta_)) UiHooks::showMessage(CivilBook::takenByAnotherText(proposta_, s.position));
      // Drops the local new row and loads the stored one by its id, so the window holds what the
      // database has.
      Cadastro->Cancelar();
      Cadastro->Carregar(s.id);
    } catch (const Exception& e) {
      UiHooks::showMessage(QStringLiteral("    ATENÇÃO\n\n    Ocorreu um erro ao processar sua solicitação, assim a mesma "
                                          "será cancelada. Tente novamente, se o problema persistir contate o suporte!\n\n") +
                           e.message());
      // What was typed stays, so the save can be tried again.
      if (Tabela->state() == TClientDataSet::State::Browse) Tabela->edit();
      return;
    }
  } else {
    // An exception from here skips the refresh below and goes to the caller, so the record area
    // stays open with what was typed.
    Cadastro->Salvar();
  }
  loadSuggestions();
  AtualizarPaineis();
}

void TCivilRegisterForm::Cancelar() {
  Cadastro->Cancelar();
  AtualizarPaineis();
}

// Viewing leaves editing() false, so AtualizarPaineis() would show the list. It is called first to
// set the buttons, and the panels are then swapped by hand. Voltar reverses this and lifts the
// read-only state for the next edit.
void TCivilRegisterForm::Visualizar() {
  const int id = Tabela->isEmpty() ? 0 : Tabela->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  AtualizarPaineis();
  if (Cadastro->Visualizar(id)) {
    Campos->setReadOnly(true);
    pnConsulta->hide();
    pnCadastro->show();
  }
}

void TCivilRegisterForm::Voltar() {
  Cadastro->Voltar();
  Campos->setReadOnly(false);
  pnCadastro->hide();
  pnConsulta->show();
}

void TCivilRegisterForm::Imprimir() { AbrirModuloImpressao(objectName()); }

// The parameter is the number of the report from Setup, not of a record; the record is the current
// row, whose id is passed to the report as text.
void TCivilRegisterForm::printReport(int id) {
  if (Tabela->isEmpty()) {
    UiHooks::showMessage(QStringLiteral("Nenhuma registro selecionado!"));
    return;
  }
  TRelatorio r;
  r.Abrir(id, true, {Tabela->fieldByName(QStringLiteral("id"))->asString()});
}

void TCivilRegisterForm::ImprimirCertidao() { printReport(setup_.certidao); }
void TCivilRegisterForm::ImprimirLivro() { printReport(setup_.livro); }

void TCivilRegisterForm::AtualizarPaineis() {
  const bool e = editing();
  pnCadastro->setVisible(e);
  pnConsulta->setVisible(!e);
  KernelBT->Ct_Salvar_Pn->setVisible(e);
  KernelBT->Ct_Cancelar_Pn->setVisible(e);
  KernelBT->Ct_Novo_Pn->setVisible(!e);
  KernelBT->Ct_Editar_Pn->setVisible(!e);
  // Focus moves only when this window is active, so a refresh in the background does not take the
  // keyboard from another window.
  if (isActiveWindow()) {
    QWidget* visible = e ? static_cast<QWidget*>(pnCadastro) : static_cast<QWidget*>(pnConsulta);
    visible->setFocus();
    if (QWidget* next = visible->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
  }
  // The next record opens at its first group, wherever the last one was scrolled to.
  pnCadastro->verticalScrollBar()->setValue(0);
}

bool TCivilRegisterForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    auto* combo = qobject_cast<QComboBox*>(watched);
    // Enter moves to the next control like Tab, also while viewing. Memo boxes are excepted
    // because there it has to start a new line.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<QPlainTextEdit*>(watched)) {
      focusNextChild();
      return true;
    }
    if (editing()) {
      if (k->key() == Qt::Key_F3) {
        try {
          Salvar();
        } catch (const EEditorAbort&) {
        }
        return true;
      }
      // Esc with the drop-down list open is left to the combo box, which closes the list;
      // cancelling the record at that moment would lose the typed data.
      if (k->key() == Qt::Key_F6 || (k->key() == Qt::Key_Escape && !(combo && combo->view()->isVisible()))) {
        Cancelar();
        return true;
      }
    }
  }
  return TModuleForm::eventFilter(watched, event);
}
