/*
 * Drafts the two texts of one power of attorney, RichProcuracao and RichTraslado, as pages 0 and 1
 * of a stack. For a new one the path is fixed: load the parties into Dados, build both documents,
 * store them, then finalise, which replaces markers in the texts. An existing one is loaded from
 * its stored bytes by Reabrir. ID must be set before these steps, since they read or write the
 * record through it. The enabled state of btSalvar doubles as the mark for unsaved changes, so
 * code that fills the documents and wants them to count as stored must disable it afterwards.
 */
#include "notes/procuracao/Notas_Procuracao_Redacao_Unit.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/db/DbConnection.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Finalizar_Unit.h"
#include "notes/procuracao/ProcuracaoEditor.h"
#include "notes/procuracao/ProcuracaoFinalizacao.h"

namespace {
// One free-text question through the kernel's ask-values dialog; empty list: cancelled.
QStringList ask(const QString& title, const QStringList& questions) {
  TArrayString out;
  QList<int> sizes;
  QList<TTipos> kinds;
  // The dialog takes a size and a kind per question, so both lists grow together: two questions
  // give two sizes of 200 and two tpTexto.
  for (int i = 0; i < questions.size(); ++i) {
    sizes << 200;
    kinds << TTipos::tpTexto;
  }
  PerguntarValores(title, questions, {}, sizes, kinds, {}, {}, out);
  return out;
}

void setSpacing(TProcuracaoEditor* e, int percent) {
  QTextBlockFormat f;
  f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
  // Merging changes the line height alone and leaves alignment and the other paragraph settings as
  // they are. It reaches the paragraphs of the selection, or the cursor's paragraph when nothing
  // is selected.
  e->textCursor().mergeBlockFormat(f);
}
}  // namespace

TNotas_Procuracao_Redacao::TNotas_Procuracao_Redacao(DbConnection& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("Notas_Procuracao_Redacao"));
  // Read before the toolbars are built, because toolbar() takes the initial font name and size
  // from Fonte.
  Fonte = FonteDasConfiguracoes(GetCadastroValue(QStringLiteral("CADFNTNOM")), GetCadastroValue(QStringLiteral("CADFNTSIZ")),
                                GetCadastroValue(QStringLiteral("CADFNTSPC")));
  FramelessDialogOptions opt;
  // Closing goes through reject(), which ends in done(), where unsaved changes are asked about.
  opt.onClose = [this] { reject(); };
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Procuração [ Redação ]"), &form_ImgClose, opt);
  auto* top = new QWidget(this);
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(6, 4, 6, 4);
  pnPaginacao = new QLabel(QStringLiteral("Paginação"), top);
  pnPaginacao->setObjectName(QStringLiteral("pnPaginacao"));
  pnPaginacao->setMinimumWidth(360);
  // QLabel has no double-click signal, so the click is caught in eventFilter.
  pnPaginacao->installEventFilter(this);
  tl->addWidget(pnPaginacao);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 4, top);
  btRemontar = new TPanelButton(QStringLiteral("btRemontar"), QStringLiteral("Remontar"), 4, top);
  btProcuracao = new TPanelButton(QStringLiteral("btProcuracao"), QStringLiteral("Procuração"), 4, top);
  btTraslado = new TPanelButton(QStringLiteral("btTraslado"), QStringLiteral("Traslado"), 4, top);
  btImprimir = new TPanelButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"), 4, top);
  for (TPanelButton* b : {btSalvar, btRemontar, btProcuracao, btTraslado, btImprimir}) {
    b->setMinimumSize(96, 30);
    BindHoverHandlers(b);
    tl->addWidget(b);
  }
  tl->addStretch();
  body->addWidget(top);

  Paginas = new QStackedWidget(this);
  Paginas->setObjectName(QStringLiteral("Paginas"));
  // Page 0 is the deed and page 1 the traslado. MostrarProcuracao and the print button rely on
  // this order.
  for (int i = 0; i < 2; ++i) {
    auto* page = new QWidget(Paginas);
    auto* g = new QGridLayout(page);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    auto* editor = new TProcuracaoEditor(page);
    editor->setObjectName(i == 0 ? QStringLiteral("RichProcuracao") : QStringLiteral("RichTraslado"));
    (i == 0 ? RichProcuracao : RichTraslado) = editor;
    QToolBar* bar = toolbar(editor, i == 0 ? QStringLiteral("ToolProcuracao") : QStringLiteral("ToolTraslado"));
    (i == 0 ? ToolProcuracao : ToolTraslado) = bar;
    // The toolbar spans both columns, the horizontal ruler sits above the editor and the vertical
    // one to its left, leaving cell (1, 0) empty.
    g->addWidget(bar, 0, 0, 1, 2);
    g->addWidget(new TProcuracaoRegua(Qt::Horizontal, page), 1, 1);
    g->addWidget(new TProcuracaoRegua(Qt::Vertical, page), 2, 0);
    g->addWidget(editor, 2, 1);
    Paginas->addWidget(page);
    // This fires for text and format changes alike, whether the user or code makes them. Building
    // or loading a document therefore also marks the window as modified.
    connect(editor->document(), &QTextDocument::contentsChanged, this, &TNotas_Procuracao_Redacao::changed);
  }
  body->addWidget(Paginas, 1);

  connect(btSalvar, &TPanelButton::clicked, this, [this] {
    if (btSalvar->isEnabled()) Montar_Salvar();
  });
  // Builds both texts again from the database, replacing what was edited by hand, then asks for
  // the finalisation. The rebuilt texts are not stored here: btSalvar stays enabled until the user
  // saves.
  connect(btRemontar, &TPanelButton::clicked, this, [this] {
    Montar_CarregarDados();
    Montar_Redacao();
    Montar_Finalizar();
  });
  connect(btProcuracao, &TPanelButton::clicked, this, [this] { MostrarProcuracao(true); });
  connect(btTraslado, &TPanelButton::clicked, this, [this] { MostrarProcuracao(false); });
  connect(btImprimir, &TPanelButton::clicked, this, [this] {
    int paginas = 0;
    // Prints the text on screen: page 0 goes out as 1401, page 1 as 1402. With Visible true the
    // page count is not filled in, so paginas is just a placeholder.
    Imprimir(Paginas->currentIndex() == 0 ? 1401 : 1402, paginas, true);
  });
  btSalvar->setEnabled(false);
  MostrarProcuracao(true);
  resize(980, 760);
}

// Builds one toolbar per editor. The actions capture the editor they belong to, so undo, fonts and
// searches in one text do not touch the other.
QToolBar* TNotas_Procuracao_Redacao::toolbar(TProcuracaoEditor* e, const QString& name) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(name);
  auto add = [&](const QString& object, const QString& text, std::function<void()> f) {
    QAction* a = bar->addAction(text);
    a->setObjectName(object);
    connect(a, &QAction::triggered, this, std::move(f));
    return a;
  };
  add(QStringLiteral("acDesfazer"), QStringLiteral("Desfazer"), [e] { e->undo(); });
  add(QStringLiteral("acRefazer"), QStringLiteral("Refazer"), [e] { e->redo(); });
  auto* font = new QFontComboBox(bar);
  font->setObjectName(QStringLiteral("cbFonte"));
  // The font and the size below are set before their signals are connected, so these first values
  // do not reach the editor as a format change.
  font->setCurrentFont(QFont(Fonte.nome));
  connect(font, &QFontComboBox::currentFontChanged, e, [e](const QFont& f) { e->setFontFamily(f.family()); });
  bar->addWidget(font);
  auto* size = new QSpinBox(bar);
  size->setObjectName(QStringLiteral("edTamanho"));
  size->setRange(6, 72);
  size->setValue(Fonte.tamanho);
  connect(size, &QSpinBox::valueChanged, e, [e](int v) { e->setFontPointSize(v); });
  bar->addWidget(size);
  // Bold is judged by weight: from Bold upwards the toggle goes to Normal, below it to Bold. So
  // DemiBold text becomes Bold, and Black becomes Normal.
  add(QStringLiteral("acNegrito"), QStringLiteral("N"),
      [e] { e->setFontWeight(e->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold); });
  add(QStringLiteral("acItalico"), QStringLiteral("I"), [e] { e->setFontItalic(!e->fontItalic()); });
  add(QStringLiteral("acSublinhado"), QStringLiteral("S"), [e] { e->setFontUnderline(!e->fontUnderline()); });
  add(QStringLiteral("acCorFonte"), QStringLiteral("Cor"), [e, this] {
    // A cancelled colour dialog returns an invalid colour, and the text then keeps the one it had.
    const QColor c = QColorDialog::getColor(e->textColor(), this);
    if (c.isValid()) e->setTextColor(c);
  });
  add(QStringLiteral("acCorFundo"), QStringLiteral("Fundo"), [e, this] {
    const QColor c = QColorDialog::getColor(e->textBackgroundColor(), this);
    if (c.isValid()) e->setTextBackgroundColor(c);
  });
  add(QStringLiteral("acEsquerda"), QStringLiteral("Esq."), [e] { e->setAlignment(Qt::AlignLeft); });
  add(QStringLiteral("acCentro"), QStringLiteral("Centro"), [e] { e->setAlignment(Qt::AlignHCenter); });
  add(QStringLiteral("acDireita"), QStringLiteral("Dir."), [e] { e->setAlignment(Qt::AlignRight); });
  add(QStringLiteral("acJustificado"), QStringLiteral("Just."), [e] { e->setAlignment(Qt::AlignJustify); });
  add(QStringLiteral("acEspaco100"), QStringLiteral("100%"), [e] { setSpacing(e, 100); });
  add(QStringLiteral("acEspaco150"), QStringLiteral("150%"), [e] { setSpacing(e, 150); });
  add(QStringLiteral("acEspaco200"), QStringLiteral("200%"), [e] { setSpacing(e, 200); });
  // The last search text is shared by the two search actions and lives as long as they do, which a
  // plain local variable would not. Each toolbar has its own.
  auto last = std::make_shared<QString>();
  add(QStringLiteral("acLocalizar"), QStringLiteral("Localizar"), [e, last] {
    const QStringList a = ask(QStringLiteral("Localizar"), {QStringLiteral("Texto")});
    // value(0) gives an empty string for the empty list of a cancelled dialog, so cancelling
    // leaves both the cursor and the remembered text alone.
    const QString t = a.value(0);
    if (!t.isEmpty()) {
      *last = t;
      // A new search starts at the top, while acLocalizarProximo goes on from the cursor. Neither
      // wraps round at the end.
      e->moveCursor(QTextCursor::Start);
      e->find(t);
    }
  });
  add(QStringLiteral("acLocalizarProximo"), QStringLiteral("Próximo"), [e, last] {
    if (!last->isEmpty()) e->find(*last);
  });
  add(QStringLiteral("acSubstituir"), QStringLiteral("Substituir"), [e] {
    // The answers come back in the order of the questions: text to find, then its replacement. An
    // empty replacement is accepted, an empty search text is not. Matching is case-sensitive here,
    // unlike in the search actions.
    const QStringList a = ask(QStringLiteral("Substituir"), {QStringLiteral("Texto"), QStringLiteral("Substituir por")});
    if (a.isEmpty() || a.value(0).isEmpty()) return;
    const QString de = a.value(0), por = a.value(1);
    // Only where the clerk may write.
    QTextCursor c = e->document()->find(de, 0, QTextDocument::FindCaseSensitively);
    while (!c.isNull()) {
      const int next = c.selectionStart() + por.size();
      if (e->EdicaoPermitida(c.selectionStart(), c.selectionEnd())) c.insertText(por);
      c = e->document()->find(de, next, QTextDocument::FindCaseSensitively);
    }
  });
  return bar;
}

void TNotas_Procuracao_Redacao::changed() { btSalvar->setEnabled(true); }
bool TNotas_Procuracao_Redacao::Modificado() const { return btSalvar->isEnabled(); }

// Only the button leading to the other text is shown, so the visible one also tells which text is
// open.
void TNotas_Procuracao_Redacao::MostrarProcuracao(bool procuracao) {
  Paginas->setCurrentIndex(procuracao ? 0 : 1);
  btProcuracao->setVisible(!procuracao);
  btTraslado->setVisible(procuracao);
}

// The leading :: picks the free function, since the member of the same name would hide it. Run
// this before Montar_Redacao, which uses the parties as they were last loaded into Dados.
void TNotas_Procuracao_Redacao::Montar_CarregarDados() { Dados = ::Montar_CarregarDados(LerPartesProcuracao(db_, ID.toInt())); }

// The parties come from Dados, but the powers are read from the database at this point. Both
// documents are replaced, which marks the window as modified.
void TNotas_Procuracao_Redacao::Montar_Redacao() {
  const RedacaoProcuracao r = ::Montar_Redacao(Dados, GetCadastroValue(QStringLiteral("CADGRLCID")),
                                               GetCadastroValue(QStringLiteral("CADGRLEST")), LerPoderes(db_, ID.toInt()));
  MontarDocumento(*RichProcuracao->document(), r.procuracao, Fonte);
  MontarDocumento(*RichTraslado->document(), r.traslado, Fonte);
}

void TNotas_Procuracao_Redacao::Montar_Salvar() {
  GravarTextos(db_, ID.toInt(), SalvarDocumento(*RichProcuracao->document()), SalvarDocumento(*RichTraslado->document()));
  // Comes after the write, so if storing throws, the button stays enabled and the changes still
  // count as unsaved.
  btSalvar->setEnabled(false);
}

void TNotas_Procuracao_Redacao::Reabrir() {
  const DbResult r = db_.query(QStringLiteral("select procuracao, traslado, numero, livro, folhaI, folhaf "
                                              "from tb_notas_procuracao where id = %1")
                                   .arg(ID.toInt()));
  // With no such record the window keeps its current caption and documents.
  if (r.rowCount() == 0) return;
  pnPaginacao->setText(LegendaReabrir(r.text(0, 2), r.text(0, 3), r.text(0, 4), r.text(0, 5)));
  // The texts are read as raw bytes because they are stored documents, not plain strings. The
  // other columns, 2 to 5, feed just the caption.
  CarregarDocumento(*RichProcuracao->document(), r.bytes(0, 0), Fonte);
  CarregarDocumento(*RichTraslado->document(), r.bytes(0, 1), Fonte);
  // Loading both documents fired changed(), so the mark is cleared last.
  btSalvar->setEnabled(false);
}

// Does one of two jobs. With Visible false it counts the pages of the deed into Paginas_, whatever
// the report number, and prints nothing. With Visible true it prints both documents as they stand,
// unsaved edits included, and leaves Paginas_ alone.
bool TNotas_Procuracao_Redacao::Imprimir(int Relatorio, int& Paginas_, bool Visible) {
  if (!Visible) {
    // The leaves the deed takes in the book, as its pages are laid out.
    Paginas_ = ContarPaginas(*RichProcuracao->document());
    return true;
  }
  return ImprimirProcuracao(db_, Relatorio, ID.toInt(), SalvarDocumento(*RichProcuracao->document()),
                            SalvarDocumento(*RichTraslado->document()));
}

int TNotas_Procuracao_Redacao::SubstituirMarcador(TProcuracaoEditor* editor, const QString& marcador, const QString& valor) {
  return ::SubstituirMarcador(*editor->document(), marcador, valor);
}

// The deed's page count is taken first because the finalisation needs it. False means it was not
// completed, and then the fields, caption, texts and Status of this window stay as they were.
bool TNotas_Procuracao_Redacao::Montar_Finalizar() {
  int paginas = 1;
  Imprimir(1401, paginas, false);
  FinalizacaoProcuracao f;
  FinalizacaoAnterior antes;
  if (!::Montar_Finalizar(db_, ID.toInt(), paginas, f, antes, this)) return false;
  Fdata_traslado = f.data;
  Fescrevente_nome = f.escrevente_nome;
  Fescrevente_funcao = f.escrevente_funcao;
  pnPaginacao->setText(LegendaFinalizacao(f));
  // The list is made from both the earlier and the new values, as a document may have been
  // finalised before.
  const auto subs = SubstituicoesFinalizacao(antes, f);
  for (TProcuracaoEditor* e : {RichProcuracao, RichTraslado}) {
    QTextCursor block(e->document());
    // The edit block joins the replacements in one document into a single undo step and holds back
    // its change signals until the end.
    block.beginEditBlock();
    for (const auto& s : subs) SubstituirMarcador(e, s.first, s.second);
    block.endEditBlock();
  }
  Status = FINALIZACAO;
  return true;
}

void TNotas_Procuracao_Redacao::done(int r) {
  // Returning without calling the base keeps the dialog open. Accepting, rejecting and closing
  // with Escape all pass through here.
  if (Modificado() && !AskYesNo(QStringLiteral("As alterações serão perdidas. Deseja continuar?"))) return;
  QDialog::done(r);
}

bool TNotas_Procuracao_Redacao::eventFilter(QObject* o, QEvent* e) {
  if (o == pnPaginacao && e->type() == QEvent::MouseButtonDblClick) {
    Montar_Finalizar();
    // True consumes the double click, so the label does not handle it as well.
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// Chooses the path by the data column: null means not yet finalised. No record with this id gives
// false at once.
bool AbrirRedacaoProcuracao(DbConnection& db, int id, QWidget* parent) {
  const DbResult r = db.query(QStringLiteral("select data from tb_notas_procuracao where id = %1").arg(id));
  if (r.rowCount() == 0) return false;
  TNotas_Procuracao_Redacao w(db, parent);
  w.ID = QString::number(id);
  if (r.isNull(0, 0)) {
    w.Montar_CarregarDados();
    w.Montar_Redacao();
    w.Montar_Salvar();
    // On cancel the window is dropped without being shown, but the texts stored by the step before
    // remain in the record.
    if (!w.Montar_Finalizar()) return false;
    // Stored a second time because the finalisation has just replaced markers in both texts.
    w.Montar_Salvar();
    ShowMessageBox(QStringLiteral("     ATENÇÃO\r\r     Possiveis alterações devem ser TRANSPOSTAS para a procuração/translado."));
  } else {
    w.Reabrir();
  }
  ShowModalPlain(&w);
  // Status starts as CONFECCAO and changes only in Montar_Finalizar. A reopened record therefore
  // gives true only when it was finalised again in this window.
  return w.Status == TNotas_Procuracao_Redacao::FINALIZACAO;
}
