/*
 * Keeps a table of titled text models and lets the user pick one of them as text for the caller.
 * The free functions hold the SQL, while the dialog works on Modelos, a copy in memory whose
 * positions match the rows of cbTitulo, so the row chosen is also the index into the vector. The
 * updating flag silences the box and editor signals while code changes them. The buttons switch
 * between a browsing and an editing state. SelecionarModeloProcuracao must call Carregar before
 * showing the dialog, and reads ok and Texto() after it closes.
 */
#include "notes/procuracao/Notas_Procuracao_Modelos_Unit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/db/DbConnection.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

namespace ModelosProcuracao {
QVector<ModeloProcuracao> Listar(DbConnection& db) {
  // The id breaks ties between equal titles, so two models with the same name keep a steady order
  // from one load to the next.
  const DbResult r = db.query(QStringLiteral("select id, titulo, redacao from tb_notas_proc_modelos order by titulo, id"));
  QVector<ModeloProcuracao> out;
  for (int i = 0; i < r.rowCount(); ++i) out.append({r.text(i, 0).toInt(), r.text(i, 1), r.text(i, 2)});
  return out;
}

int Criar(DbConnection& db, const QString& titulo) {
  // The insert and the last_insert_id() query go out as one unit, so the id read back belongs to
  // this insert. The two-argument arg() fills both places in a single pass, so a title that
  // contains "%2" is left as typed.
  const auto res = db.executeUnit([&] {
    return QStringLiteral("insert into tb_notas_proc_modelos (chave, titulo) values (%1, %2);\nselect last_insert_id();")
        .arg(db.quote(NewRecordKey()), db.quote(titulo));
  });
  // The insert gives back no columns, so the loop passes over it and takes the id from the select.
  // Without such a row the answer is 0.
  for (const DbResult& r : res)
    if (r.hasColumns() && r.rowCount()) return r.text(0, 0).toInt();
  return 0;
}

void Gravar(DbConnection& db, int id, const QString& redacao) {
  // The id is turned into text so that both values fit one arg() call. With chained calls, a "%2"
  // inside the stored text would be replaced by the id.
  db.executeUnit(QStringLiteral("update tb_notas_proc_modelos set redacao = %1 where id = %2")
                     .arg(db.quote(redacao), QString::number(id)));
}

void Apagar(DbConnection& db, int id) {
  db.executeUnit(QStringLiteral("delete from tb_notas_proc_modelos where id = %1").arg(id));
}
}  // namespace ModelosProcuracao

TNotas_Procuracao_Modelos::TNotas_Procuracao_Modelos(DbConnection& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("Notas_Procuracao_Modelos"));
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Procuração [ Modelos ]"), &form_ImgClose);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  auto* row = new QHBoxLayout;
  cbTitulo = new QComboBox(content);
  cbTitulo->setObjectName(QStringLiteral("cbTitulo"));
  cbTitulo->setToolTip(QStringLiteral("Título do Modelo"));
  row->addWidget(cbTitulo, 1);
  btNovo = new TPanelButton(QStringLiteral("btNovo"), QStringLiteral("+"), 1, content);
  btApagar = new TPanelButton(QStringLiteral("btApagar"), QStringLiteral("−"), 2, content);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("✓"), 1, content);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("✕"), 2, content);
  for (TPanelButton* b : {btNovo, btApagar, btSalvar, btCancelar}) {
    b->setFixedSize(32, 28);
    row->addWidget(b);
  }
  btSelecionarModelo = new TPanelButton(QStringLiteral("btSelecionarModelo"), QStringLiteral("Selecionar Modelo"), 1, content);
  btSelecionarModelo->setFixedSize(150, 28);
  row->addWidget(btSelecionarModelo);
  v->addLayout(row);
  ToolModelo = new QToolBar(content);
  ToolModelo->setObjectName(QStringLiteral("ToolModelo"));
  v->addWidget(ToolModelo);
  edRedacao = new QPlainTextEdit(content);
  edRedacao->setObjectName(QStringLiteral("edRedacao"));
  v->addWidget(edRedacao, 1);
  body->addWidget(content, 1);
  // One row for each editing command: object name, caption and the QPlainTextEdit slot it
  // triggers. A new command needs just a new row, as the loop below creates and connects them.
  const struct {
    const char* name;
    const char* text;
    void (QPlainTextEdit::*slot)();
  } acoes[] = {{"acDesfazer", "Desfazer", &QPlainTextEdit::undo}, {"acRefazer", "Refazer", &QPlainTextEdit::redo},
               {"acRecortar", "Recortar", &QPlainTextEdit::cut},  {"acCopiar", "Copiar", &QPlainTextEdit::copy},
               {"acColar", "Colar", &QPlainTextEdit::paste}};
  for (const auto& a : acoes) {
    QAction* act = ToolModelo->addAction(QString::fromUtf8(a.text));
    act->setObjectName(QString::fromLatin1(a.name));
    connect(act, &QAction::triggered, edRedacao, a.slot);
  }

  // The box also sends this signal when code clears or fills it, at moments when Modelos may not
  // match its rows. The flag keeps Mostrar out of that.
  connect(cbTitulo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!updating) Mostrar(i);
  });
  // setPlainText fires textChanged too. Without the check, merely showing a model would put the
  // window in the editing state.
  connect(edRedacao, &QPlainTextEdit::textChanged, this, [this] {
    if (!updating) estadoEdicao();
  });
  connect(btNovo, &TPanelButton::clicked, this, &TNotas_Procuracao_Modelos::NovoModelo);
  connect(btApagar, &TPanelButton::clicked, this, &TNotas_Procuracao_Modelos::Apagar);
  connect(btSalvar, &TPanelButton::clicked, this, &TNotas_Procuracao_Modelos::Salvar);
  connect(btCancelar, &TPanelButton::clicked, this, &TNotas_Procuracao_Modelos::Cancelar);
  connect(btSelecionarModelo, &TPanelButton::clicked, this, &TNotas_Procuracao_Modelos::SelecionarModelo);
  resize(720, 520);
}

bool TNotas_Procuracao_Modelos::Carregar() {
  // Adding the first item to an empty box makes it current and signals a change, so the flag stays
  // up until the box and Modelos agree again.
  updating = true;
  cbTitulo->clear();
  Modelos = ModelosProcuracao::Listar(db_);
  for (const ModeloProcuracao& m : Modelos) cbTitulo->addItem(m.titulo);
  updating = false;
  if (Modelos.isEmpty()) {
    // NovoModelo calls Carregar itself after creating a model, so on return Modelos is already
    // filled. It is still empty when the question was cancelled.
    NovoModelo();
    if (Modelos.isEmpty()) return false;
  } else {
    cbTitulo->setCurrentIndex(0);
    // Row 0 became current while the flag was up, so setting index 0 again sends no signal and the
    // text has to be shown explicitly.
    Mostrar(0);
  }
  estadoNavegacao();
  return true;
}

// Shows the text held in memory, or an empty editor for an index outside the list, such as -1. It
// leaves updating false, so a caller that raised the flag must raise it again afterwards.
void TNotas_Procuracao_Modelos::Mostrar(int index) {
  updating = true;
  edRedacao->setPlainText(index >= 0 && index < Modelos.size() ? Modelos[index].redacao : QString());
  updating = false;
  estadoNavegacao();
}

void TNotas_Procuracao_Modelos::NovoModelo() {
  TArrayString resposta;
  PerguntarValores(QStringLiteral("Novo Modelo"), {QStringLiteral("Título")}, {}, {200}, {TTipos::tpTexto}, {}, {},
                   resposta);
  if (resposta.isEmpty()) return;
  ModelosProcuracao::Criar(db_, resposta.first());
  Carregar();
  ShowMessageBox(QStringLiteral("Modelo criado com sucesso!"));
}

void TNotas_Procuracao_Modelos::Salvar() {
  const int i = cbTitulo->currentIndex();
  if (i < 0 || i >= Modelos.size()) return;
  if (!AskYesNo(QStringLiteral("Confirmar alteração?\r") + QString::number(Modelos[i].id))) return;
  ModelosProcuracao::Gravar(db_, Modelos[i].id, edRedacao->toPlainText());
  // The copy in memory follows the database. Otherwise Cancelar, or coming back to this row, would
  // bring the old text back.
  Modelos[i].redacao = edRedacao->toPlainText();
  estadoNavegacao();
}

// Needs no database access: showing the row again overwrites the edits with the copy in Modelos
// and returns to browsing.
void TNotas_Procuracao_Modelos::Cancelar() { Mostrar(cbTitulo->currentIndex()); }

void TNotas_Procuracao_Modelos::Apagar() {
  const int i = cbTitulo->currentIndex();
  if (i >= 0 && i < Modelos.size() && AskYesNo(QStringLiteral("Confirmar Exclusão?"))) {
    ModelosProcuracao::Apagar(db_, Modelos[i].id);
    Modelos.remove(i);
    // Removing the current row makes the box signal a new index before this method has chosen the
    // row to show, so the signal is silenced.
    updating = true;
    cbTitulo->removeItem(i);
    updating = false;
    if (!Modelos.isEmpty()) cbTitulo->setCurrentIndex(0);
    // Called explicitly because setting index 0 sends no signal when the box is already there.
    // After the last model is gone, -1 empties the editor.
    Mostrar(Modelos.isEmpty() ? -1 : 0);
  }
  estadoNavegacao();
}

void TNotas_Procuracao_Modelos::SelecionarModelo() {
  ok = true;
  accept();
}

bool TNotas_Procuracao_Modelos::Editando() const { return btSalvar->isVisible() || !btNovo->isVisible(); }
QString TNotas_Procuracao_Modelos::Texto() const { return edRedacao->toPlainText(); }

void TNotas_Procuracao_Modelos::estadoNavegacao() {
  btSalvar->hide();
  btCancelar->hide();
  btNovo->show();
  btApagar->show();
  cbTitulo->setEnabled(true);
}

void TNotas_Procuracao_Modelos::estadoEdicao() {
  btSalvar->show();
  btCancelar->show();
  btNovo->hide();
  btApagar->hide();
  // Locking the box keeps the user from moving to another model, which would overwrite the unsaved
  // text through Mostrar.
  cbTitulo->setEnabled(false);
}

bool SelecionarModeloProcuracao(DbConnection& db, QString& texto, QWidget* parent) {
  TNotas_Procuracao_Modelos w(db, parent);
  if (!w.Carregar()) return false;
  ShowModalDimmed(&w);
  if (!w.ok) return false;
  // The dialog is closed but still exists here, so its editor can be read. On the two false
  // returns texto keeps the caller's value.
  texto = w.Texto();
  return true;
}
