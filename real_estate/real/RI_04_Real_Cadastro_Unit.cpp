/*
 * Edits one property record of the real-property index in a modal form. CRUD, DESMEMBRAR and
 * RELACIONAR each create the dialog, fill it through Mostrar and run it until it is accepted or
 * rejected. Mostrar spreads a RealRegistro over the widgets and over members for values no widget
 * holds, such as the record, origin and street ids; Registro gathers both back into a
 * RealRegistro. Salvar validates that record, composes a title when it is blank and writes it,
 * accepting the dialog only after the write succeeded. RealCadastro supplies the choice lists,
 * number formatting, checks and storage.
 */
#include "real_estate/real/RI_04_Real_Cadastro_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/logradouros/Logradouros.h"
#include "real_estate/logradouros/RI_99_Logradouros_Busca_Unit.h"

// A line edit whose text is replaced as a whole by the result of RealCadastro::Digitar at each
// accepted key, for a given number of decimals and a unit suffix. It starts with the formatted
// form of an empty value.
TRI_04_Real_CampoNumerico::TRI_04_Real_CampoNumerico(const QString& name, int decimais, const QString& sufixo,
                                                     QWidget* parent)
    : QLineEdit(parent), decimais_(decimais), sufixo_(sufixo) {
  setObjectName(name);
  setAlignment(Qt::AlignRight);
  setText(RealCadastro::Formatar({}, decimais, sufixo));
}

// The cursor plays no part in what a key does, since Digitar gets the text and the key but no
// position.
void TRI_04_Real_CampoNumerico::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape || IsEnterKey(k) || k == Qt::Key_F1) {
    // Ignoring the event passes the key on to the parent widget, so the dialog can still react to
    // Escape, Enter or F1 while this field has the focus.
    e->ignore();
    return;
  }
  // Backspace goes to Digitar as character 8. A null character means the key is neither that nor
  // an ASCII digit.
  QChar tecla;
  if (k == Qt::Key_Backspace)
    tecla = QChar(8);
  else if (e->text().size() == 1 && e->text()[0] >= u'0' && e->text()[0] <= u'9')
    tecla = e->text()[0];
  if (tecla.isNull()) return;  // every other key is ignored
  const std::optional<QString> t = RealCadastro::Digitar(text(), tecla, decimais_, sufixo_);
  if (!t) return;
  setText(*t);
  // Puts the cursor between the number and its unit: with the suffix " m", a text of 7 characters
  // gets position 5.
  setCursorPosition(int(t->size() - sufixo_.size()));
}

void TRI_04_Real_CampoNumerico::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // The base class selects the whole text when the field is entered by Tab; setting the cursor
  // afterwards removes that selection.
  setCursorPosition(int(text().size()));
}

namespace {
QComboBox* lista(QWidget* parent, const QString& name, const QStringList& itens) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(itens);
  return c;
}
// Selects the entry equal to the text; with `acrescentar` a missing one is added first.
void escolher(QComboBox* c, const QString& texto, bool acrescentar) {
  // RealCadastro::Escolher works on a copy of the entries, and growth of that copy shows that it
  // added the text. With three entries and a missing text the copy grows to four, and its last
  // item must enter the box before the returned index can select it.
  QStringList itens;
  for (int i = 0; i < c->count(); ++i) itens << c->itemText(i);
  const int n = int(itens.size());
  const int i = RealCadastro::Escolher(itens, texto, acrescentar);
  if (itens.size() > n) c->addItem(itens.last());
  c->setCurrentIndex(i);
}
QString escolhido(const QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentText(); }
}  // namespace

// Builds the form from top to bottom and ends by showing the record number and street texts, for
// which the default database connection is already needed.
TRI_04_Real_Cadastro::TRI_04_Real_Cadastro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_04_Real_Cadastro"));
  SetPanelColor(this, Qt::white);
  setFixedSize(900, 640);
  QVBoxLayout* outer =
      MakeFramelessDialog(this, QStringLiteral("    Indicador Real - Registro de Imóveis"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 10, 16, 12);
  outer->addLayout(body, 1);
  // The dialog itself filters the keys of these boxes in eventFilter. They have the dialog as
  // parent until a group box's layout takes them in and reparents them.
  auto edit = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  };
  // textEdited fires for typing but not for setText, so the handler does not call itself and text
  // loaded by Mostrar keeps its case. setText moves the cursor to the end, hence the saved
  // position, which lets typing go on in the middle of a word.
  auto upper = [](QLineEdit* e) {
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      const int p = e->cursorPosition();
      e->setText(t.toUpper());
      e->setCursorPosition(p);
    });
  };

  lbFicha = new QLabel(this);
  lbFicha->setObjectName(QStringLiteral("lbFicha"));
  QFont ff = lbFicha->font();
  ff.setBold(true);
  ff.setPixelSize(16);
  lbFicha->setFont(ff);
  body->addWidget(lbFicha);

  auto* g = new QGridLayout;
  int row = 0;
  auto label = [this](const QString& t) { return new QLabel(t, this); };
  edTitulo = edit(QStringLiteral("edTitulo"));
  edTitulo->setMaxLength(200);
  upper(edTitulo);
  g->addWidget(label(QStringLiteral("Descrição abreviada do imóvel")), row, 0);
  g->addWidget(edTitulo, row, 1, 1, 3);
  cbSituacao = lista(this, QStringLiteral("cbSituacao"), RealCadastro::ListaSituacao());
  g->addWidget(label(QStringLiteral("Situação")), row, 4);
  g->addWidget(cbSituacao, row++, 5);

  auto* mat = new QHBoxLayout;
  cbZona = lista(this, QStringLiteral("cbZona"), RealCadastro::ListaZona());
  edMatricula = edit(QStringLiteral("edMatricula"));
  mat->addWidget(cbZona);
  mat->addWidget(new QLabel(QStringLiteral("/"), this));
  mat->addWidget(edMatricula, 1);
  g->addWidget(label(QStringLiteral("Matrícula ( zona / n. )")), row, 0);
  g->addLayout(mat, row, 1);
  cbLocalizacao = lista(this, QStringLiteral("cbLocalizacao"), RealCadastro::ListaLocalizacao());
  g->addWidget(label(QStringLiteral("Localização")), row, 2);
  g->addWidget(cbLocalizacao, row, 3);
  cbTipo = lista(this, QStringLiteral("cbTipo"), RealCadastro::ListaTipo());
  g->addWidget(label(QStringLiteral("Tipo do Imóvel")), row, 4);
  g->addWidget(cbTipo, row++, 5);

  edCartografia = edit(QStringLiteral("edCartografia"));
  edCartografia->setMaxLength(27);
  edCadMunicipal = edit(QStringLiteral("edCadMunicipal"));
  edCCIR = edit(QStringLiteral("edCCIR"));
  edNIRF = edit(QStringLiteral("edNIRF"));
  for (QLineEdit* e : {edCartografia, edCadMunicipal, edCCIR, edNIRF}) upper(e);
  g->addWidget(label(QStringLiteral("Cartografia")), row, 0);
  g->addWidget(edCartografia, row, 1);
  g->addWidget(label(QStringLiteral("Cad. Municipal")), row, 2);
  g->addWidget(edCadMunicipal, row++, 3);
  g->addWidget(label(QStringLiteral("CCIR")), row, 0);
  g->addWidget(edCCIR, row, 1);
  g->addWidget(label(QStringLiteral("NIRF")), row, 2);
  g->addWidget(edNIRF, row++, 3);
  body->addLayout(g);

  // The edit and the button are references to member pointers because they are created here. The
  // box is read-only, as the street is kept as an id and the text only displays it; a read-only
  // box still gets key presses, so F1 reaches eventFilter.
  auto streetRow = [this](QLineEdit*& e, QToolButton*& b, const QString& name, const QString& bname) {
    auto* l = new QHBoxLayout;
    e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->installEventFilter(this);
    b = new QToolButton(this);
    b->setObjectName(bname);
    b->setText(QStringLiteral("..."));
    // With NoFocus a click on the button leaves the focus in the current field.
    b->setFocusPolicy(Qt::NoFocus);
    l->addWidget(e, 1);
    l->addWidget(b);
    l->addWidget(new QLabel(QStringLiteral("(prescione F1 para localizar)"), this));
    return l;
  };
  auto* gbLog = new QGroupBox(QStringLiteral(" Logradouro "), this);
  gbLog->setObjectName(QStringLiteral("gbLogradouro"));
  auto* gl = new QGridLayout(gbLog);
  gl->addWidget(new QLabel(QStringLiteral("Logradouro"), gbLog), 0, 0);
  gl->addLayout(streetRow(edLogradouro, btLogradouro, QStringLiteral("edLogradouro"), QStringLiteral("btLogradouro")), 0, 1, 1, 5);
  cbLado = lista(gbLog, QStringLiteral("cbLado"), RealCadastro::ListaLado());
  edNumero = edit(QStringLiteral("edNumero"));
  upper(edNumero);
  edTestada = new TRI_04_Real_CampoNumerico(QStringLiteral("edTestada"), 2, QStringLiteral(" m"), gbLog);
  gl->addWidget(new QLabel(QStringLiteral("Lado no logradouro"), gbLog), 1, 0);
  gl->addWidget(cbLado, 1, 1);
  gl->addWidget(new QLabel(QStringLiteral("Número"), gbLog), 1, 2);
  gl->addWidget(edNumero, 1, 3);
  gl->addWidget(new QLabel(QStringLiteral("Testada (m)"), gbLog), 1, 4);
  gl->addWidget(edTestada, 1, 5);
  body->addWidget(gbLog);

  auto* gbComp = new QGroupBox(QStringLiteral(" Complemento "), this);
  gbComp->setObjectName(QStringLiteral("gbComplemento"));
  auto* gc = new QGridLayout(gbComp);
  cbCompTipo = lista(gbComp, QStringLiteral("cbCompTipo"), RealCadastro::ListaCompTipo());
  edCompDescricao = edit(QStringLiteral("edCompDescricao"));
  edCompUnidade = edit(QStringLiteral("edCompUnidade"));
  edCompGaragens = edit(QStringLiteral("edCompGaragens"));
  for (QLineEdit* e : {edCompDescricao, edCompUnidade, edCompGaragens}) upper(e);
  gc->addWidget(new QLabel(QStringLiteral("Tipo"), gbComp), 0, 0);
  gc->addWidget(cbCompTipo, 0, 1);
  gc->addWidget(new QLabel(QStringLiteral("Descrição (Ex: Nome do Edifícil)"), gbComp), 0, 2);
  gc->addWidget(edCompDescricao, 0, 3);
  gc->addWidget(new QLabel(QStringLiteral("Unidade"), gbComp), 0, 4);
  gc->addWidget(edCompUnidade, 0, 5);
  gc->addWidget(new QLabel(QStringLiteral("V.Garagem"), gbComp), 0, 6);
  gc->addWidget(edCompGaragens, 0, 7);
  body->addWidget(gbComp);

  auto* gbPos = new QGroupBox(QStringLiteral(" Posição "), this);
  gbPos->setObjectName(QStringLiteral("gbPosicao"));
  auto* gp = new QGridLayout(gbPos);
  edDistancia = new TRI_04_Real_CampoNumerico(QStringLiteral("edDistancia"), 2, QStringLiteral(" m"), gbPos);
  cbSentido = lista(gbPos, QStringLiteral("cbSentido"), RealCadastro::ListaSentido());
  gp->addWidget(new QLabel(QStringLiteral("Distância"), gbPos), 0, 0);
  gp->addWidget(edDistancia, 0, 1);
  gp->addWidget(new QLabel(QStringLiteral("Sentido"), gbPos), 0, 2);
  gp->addWidget(cbSentido, 0, 3);
  gp->addWidget(new QLabel(QStringLiteral("Logradouro lateral mais próximo"), gbPos), 1, 0);
  gp->addLayout(streetRow(edPosLogradouro, btPosLogradouro, QStringLiteral("edPosLogradouro"),
                          QStringLiteral("btPosLogradouro")),
                1, 1, 1, 3);
  body->addWidget(gbPos);

  auto* gbLot = new QGroupBox(QStringLiteral(" Loteamento "), this);
  gbLot->setObjectName(QStringLiteral("gbLoteamento"));
  auto* glt = new QGridLayout(gbLot);
  cbLoteamento = new QComboBox(gbLot);
  cbLoteamento->setObjectName(QStringLiteral("cbLoteamento"));
  // Editable, so a name outside the list can be typed; Registro therefore reads the text and not
  // the index. Novo fills the list, and Mostrar adds a record's name that is missing from it.
  cbLoteamento->setEditable(true);
  cbLoteamento->setInsertPolicy(QComboBox::InsertAlphabetically);
  edQuadra = edit(QStringLiteral("edQuadra"));
  edLote = edit(QStringLiteral("edLote"));
  for (QLineEdit* e : {edQuadra, edLote}) upper(e);
  glt->addWidget(new QLabel(QStringLiteral("Denominação"), gbLot), 0, 0);
  glt->addWidget(cbLoteamento, 0, 1);
  glt->addWidget(new QLabel(QStringLiteral("Quadra"), gbLot), 0, 2);
  glt->addWidget(edQuadra, 0, 3);
  glt->addWidget(new QLabel(QStringLiteral("Lote"), gbLot), 0, 4);
  glt->addWidget(edLote, 0, 5);
  body->addWidget(gbLot);

  auto* gbAreas = new QGroupBox(QStringLiteral(" Áreas "), this);
  gbAreas->setObjectName(QStringLiteral("gbAreas"));
  auto* ga = new QGridLayout(gbAreas);
  edAreaTerreno = new TRI_04_Real_CampoNumerico(QStringLiteral("edAreaTerreno"), 4, QStringLiteral(" m²"), gbAreas);
  edAreaConstruida = new TRI_04_Real_CampoNumerico(QStringLiteral("edAreaConstruida"), 4, QStringLiteral(" m²"), gbAreas);
  edAreaPrivativa = new TRI_04_Real_CampoNumerico(QStringLiteral("edAreaPrivativa"), 4, QStringLiteral(" m²"), gbAreas);
  edAreaComum = new TRI_04_Real_CampoNumerico(QStringLiteral("edAreaComum"), 4, QStringLiteral(" m²"), gbAreas);
  edFracao = new TRI_04_Real_CampoNumerico(QStringLiteral("edFracao"), 4, QStringLiteral(" %"), gbAreas);
  const QList<std::pair<QString, QLineEdit*>> areas{{QStringLiteral("Área do Terreno (m2)"), edAreaTerreno},
                                                    {QStringLiteral("Área Construída (m2)"), edAreaConstruida},
                                                    {QStringLiteral("Área Privativa (m2)"), edAreaPrivativa},
                                                    {QStringLiteral("Área Comum (m2)"), edAreaComum},
                                                    {QStringLiteral("F. Ideal (%)"), edFracao}};
  // Column i takes the label in row 0 and its field in row 1, so the order of the list is the
  // order on screen.
  for (int i = 0; i < areas.size(); ++i) {
    ga->addWidget(new QLabel(areas[i].first, gbAreas), 0, i);
    ga->addWidget(areas[i].second, 1, i);
  }
  body->addWidget(gbAreas);
  body->addStretch(1);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btSalvar, btCancelar}) {
    b->setFixedSize(100, 35);
    BindHoverHandlers(b);
    bar->addWidget(b);
  }
  body->addLayout(bar);

  connect(btLogradouro, &QToolButton::clicked, this, [this] { EscolherLogradouro(false); });
  connect(btPosLogradouro, &QToolButton::clicked, this, [this] { EscolherLogradouro(true); });
  connect(btSalvar, &TPanelButton::clicked, this, [this] { Salvar(); });
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  mostrarFicha();
  mostrarLogradouros();
}

// Enter in the title moves on to the next field, and F1 in a street box opens the street search.
// Returning true ends the event there, so neither key reaches the box or the dialog.
bool TRI_04_Real_Cadastro::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (o == edTitulo && IsEnterKey(k)) {
      focusNextChild();
      return true;
    }
    if (k == Qt::Key_F1 && (o == edLogradouro || o == edPosLogradouro)) {
      EscolherLogradouro(o == edPosLogradouro);
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TRI_04_Real_Cadastro::mostrarFicha() {
  lbFicha->setText(QStringLiteral("Ficha N. %1").arg(Ficha, 6, 10, QLatin1Char('0')));
}

// Rewrites both street texts from the stored ids, so it has to run after either id changes. An id
// of 0 or less shows the blank pattern without a lookup.
void TRI_04_Real_Cadastro::mostrarLogradouros() {
  DbConnection& db = DefaultConnection();
  edLogradouro->setText(LogradouroId > 0 ? Logradouros::TextoDoItem(db, LogradouroId) : QStringLiteral("0000 -  - "));
  edPosLogradouro->setText(PosLogradouroId > 0 ? Logradouros::TextoDoItem(db, PosLogradouroId)
                                               : QStringLiteral("0000 -  - "));
}

void TRI_04_Real_Cadastro::EscolherLogradouro(bool lateral) {
  // The search works on a copy of the id, so the member keeps its value when the user cancels or
  // the search throws.
  int id = lateral ? PosLogradouroId : LogradouroId;
  try {
    if (!TRI_99_Logradouros_Busca::Get(id)) return;
    (lateral ? PosLogradouroId : LogradouroId) = id;
    mostrarLogradouros();
  } catch (const std::exception& e) {
    // Caught here because the calls come from Qt slots and from eventFilter, and an exception must
    // not travel through Qt's event handling.
    ShowExceptionBox(e);
  }
}

void TRI_04_Real_Cadastro::Novo() {
  // The list is filled before Mostrar, which looks the record's name up in it.
  cbLoteamento->clear();
  cbLoteamento->addItems(RealCadastro::Loteamentos(DefaultConnection()));
  Mostrar(RealCadastro::Novo());
}

void TRI_04_Real_Cadastro::Carregar(int id) { Mostrar(RealCadastro::Ler(DefaultConnection(), id)); }

// Members are set before the calls that depend on them: mostrarFicha reads Ficha, and
// mostrarLogradouros at the end reads both street ids. Registro reads back the same fields that
// are set here, so a new field has to be added to both methods.
void TRI_04_Real_Cadastro::Mostrar(const RealRegistro& r) {
  RealId = r.id;
  OrigemId = r.origem;
  Ficha = r.numero;
  LogradouroId = r.logradouro;
  PosLogradouroId = r.pos_logradouro;
  mostrarFicha();
  // Zone and situation are matched against their lists only. In the five calls with true, a stored
  // value outside the list is added to the box, so it is shown and not lost on the next save.
  escolher(cbZona, r.matricula_zona, false);
  escolher(cbSituacao, r.situacao, false);
  escolher(cbLocalizacao, r.cad_localizacao, true);
  escolher(cbTipo, r.cad_tipo, true);
  escolher(cbLado, r.logradouro_lado, true);
  escolher(cbCompTipo, r.comp_tipo, true);
  escolher(cbSentido, r.pos_sentido, true);
  // findText compares with case, so "Centro" is added even when "CENTRO" is listed. The name must
  // be in the list before the next line looks up its index.
  if (cbLoteamento->findText(r.loteamento_nome) < 0 && !r.loteamento_nome.isEmpty()) cbLoteamento->addItem(r.loteamento_nome);
  // Filling an empty combo box selects its first entry, so a record without a loteamento needs the
  // index set to -1; otherwise Registro would read that first name as its own.
  cbLoteamento->setCurrentIndex(r.loteamento_nome.isEmpty() ? -1 : cbLoteamento->findText(r.loteamento_nome));
  if (r.loteamento_nome.isEmpty()) cbLoteamento->setEditText(QString());
  edTitulo->setText(r.titulo);
  edMatricula->setText(r.matricula_numero);
  edCartografia->setText(r.cad_cartografia);
  edCadMunicipal->setText(r.cad_municipal);
  edCCIR->setText(r.cad_ccir);
  edNIRF->setText(r.cad_nirf);
  edNumero->setText(r.logradouro_numero);
  edTestada->setText(r.logradouro_testada_m_);
  edCompDescricao->setText(r.comp_descricao);
  edCompUnidade->setText(r.comp_unidade);
  edCompGaragens->setText(r.comp_garagens);
  edDistancia->setText(r.pos_distancia_m_);
  edQuadra->setText(r.loteamento_quadra);
  edLote->setText(r.loteamento_lote);
  edAreaTerreno->setText(r.area_terreno_m2);
  edAreaConstruida->setText(r.area_construcao_m2);
  edAreaPrivativa->setText(r.area_privativa_m2);
  edAreaComum->setText(r.area_comum_m2);
  edFracao->setText(r.area_fracao_m_);
  mostrarLogradouros();
}

// Takes the ids and the record number from the members and the rest from the widgets. Numeric
// fields hand over their text as displayed. Nothing is checked here; Salvar does that.
RealRegistro TRI_04_Real_Cadastro::Registro() const {
  RealRegistro r;
  r.id = RealId;
  r.origem = OrigemId;
  r.numero = Ficha;
  r.titulo = edTitulo->text();
  r.situacao = escolhido(cbSituacao);
  r.matricula_zona = escolhido(cbZona);
  r.matricula_numero = edMatricula->text();
  r.cad_localizacao = escolhido(cbLocalizacao);
  r.cad_cartografia = edCartografia->text();
  r.cad_municipal = edCadMunicipal->text();
  r.cad_ccir = edCCIR->text();
  r.cad_nirf = edNIRF->text();
  r.cad_tipo = escolhido(cbTipo);
  r.logradouro = LogradouroId;
  r.logradouro_lado = escolhido(cbLado);
  r.logradouro_numero = edNumero->text();
  r.logradouro_testada_m_ = edTestada->text();
  r.comp_tipo = escolhido(cbCompTipo);
  r.comp_descricao = edCompDescricao->text();
  r.comp_unidade = edCompUnidade->text();
  r.comp_garagens = edCompGaragens->text();
  r.pos_distancia_m_ = edDistancia->text();
  r.pos_logradouro = PosLogradouroId;
  r.pos_sentido = escolhido(cbSentido);
  // currentText also returns a typed name that has no list entry. This box is not bound to the
  // upper-case handler, so the case is changed here: "Jardim Sul" goes into the record as "JARDIM
  // SUL".
  r.loteamento_nome = cbLoteamento->currentText().toUpper();
  r.loteamento_quadra = edQuadra->text();
  r.loteamento_lote = edLote->text();
  r.area_terreno_m2 = edAreaTerreno->text();
  r.area_construcao_m2 = edAreaConstruida->text();
  r.area_privativa_m2 = edAreaPrivativa->text();
  r.area_comum_m2 = edAreaComum->text();
  r.area_fracao_m_ = edFracao->text();
  return r;
}

// Checks in two rounds around the title, since a blank title can still be composed from the
// street. A failed check or write shows a message and returns false with the dialog open, so the
// input is kept.
bool TRI_04_Real_Cadastro::Salvar() {
  RealRegistro r = Registro();
  QString m = RealCadastro::ValidarAntesDoTitulo(r);
  if (!m.isEmpty()) {
    ShowMessageBox(m);
    return false;
  }
  try {
    // A title of spaces only counts as blank. When the street id has no row, name and bairro go to
    // ComporTitulo as empty strings.
    if (r.titulo.trimmed().isEmpty()) {
      const DbResult s = DefaultConnection().query(
          QStringLiteral("select nome, bairro from db_ri_99_logradouros_items where id = %1").arg(r.logradouro));
      r.titulo = RealCadastro::ComporTitulo(s.rowCount() ? s.text(0, 0) : QString(), r.logradouro_numero,
                                            s.rowCount() ? s.text(0, 1) : QString());
      // The composed title is shown at once, so the user sees it if the second check or the write
      // fails.
      edTitulo->setText(r.titulo);
    }
    m = RealCadastro::ValidarDepoisDoTitulo(r);
    if (!m.isEmpty()) {
      ShowMessageBox(m);
      return false;
    }
    RealCadastro::Gravar(DefaultConnection(), r, Relacao);
  } catch (const Exception& e) {
    ShowMessageBox(RealCadastro::MensagemErro(e.message()));
    return false;
  } catch (const std::exception& e) {
    ShowMessageBox(RealCadastro::MensagemErro(QString::fromUtf8(e.what())));
    return false;
  }
  // Reached only after Gravar returned, so a failed write leaves the form's id and number as they
  // were.
  RealId = r.id;
  Ficha = r.numero;
  accept();
  return true;
}

// An Id of 0 or less opens a new record, a positive one loads that record. Exceptions raised while
// the form is filled reach the caller before the dialog is shown.
bool TRI_04_Real_Cadastro::CRUD(int& Id) {
  auto f = std::make_unique<TRI_04_Real_Cadastro>();
  if (Id <= 0)
    f->Novo();
  else
    f->Carregar(Id);
  return ShowModalDimmed(f.get()) == QDialog::Accepted;
}

// Reads the record Id, has RealCadastro::Desmembrar derive the record to edit from it, and leaves
// the saving to Salvar. A negative Id is passed on as 0.
bool TRI_04_Real_Cadastro::DESMEMBRAR(int& Id) {
  auto f = std::make_unique<TRI_04_Real_Cadastro>();
  f->Mostrar(RealCadastro::Desmembrar(RealCadastro::Ler(DefaultConnection(), Id > 0 ? Id : 0), Id > 0 ? Id : 0));
  return ShowModalDimmed(f.get()) == QDialog::Accepted;
}

bool TRI_04_Real_Cadastro::RELACIONAR(int& Id) {
  auto f = std::make_unique<TRI_04_Real_Cadastro>();
  // Has to be set before the dialog runs, because Salvar passes it to Gravar with the record.
  f->Relacao = true;
  f->Mostrar(RealCadastro::Relacionar(RealCadastro::Ler(DefaultConnection(), Id > 0 ? Id : 0)));
  return ShowModalDimmed(f.get()) == QDialog::Accepted;
}
