/*
 * Keeps the entry form for protest distributions, one row of tb_pt_distribuicao per title, listed
 * and edited through the button controller in Controles. buildDetail registers the entry controls
 * in campos_ under their column names, and the hooks read and write them by name through texto and
 * setTexto. An insert proposes number, office and seal; before the save the number is checked
 * again and the protocol composed, and the seal's use joins the save's own statements. Posting,
 * cancelling or closing gives back the seals still listed in reservados_. Field events fill the
 * parties from earlier rows and keep linked fields in step.
 */
#include "protest_exchange/distribution/Distribuicao_Unit.h"
#include "protest_exchange/distribution/DistribuicaoListas.h"

#include "protest_exchange/distribution/Distribuicao_Eletronica_Unit.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/kernel/CpfCnpj.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/record/TiposDeTitulo.h"
#include "protest_exchange/distribution/DistributionNumbering.h"
#include "protest_exchange/distribution/DistributionProtocol.h"

namespace {
const QString kTitulo = QStringLiteral("Distribuição de Protesto");
const QString kDateMask = QStringLiteral("!99/99/9999;1;_");
const QString kCepMask = QStringLiteral("!99.999-999;1;_");

// Pads with zeros but does not cut: fmt(42, 6) gives 000042, fmt(3, 2) gives 03, and a number
// wider than the width stays whole.
QString fmt(qint64 n, int width) { return QStringLiteral("%1").arg(n, width, 10, QChar(u'0')); }

// A null widget fails every cast and yields an empty string, so texto on a column without a
// control reads as empty instead of crashing.
QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return QString();
}

void setTextOf(QWidget* w, const QString& v) {
  // The mask case is tried first so that a masked field receives its value through setMaskedText;
  // a TMaskEdit with no mask set falls through to the plain cases.
  if (auto* m = qobject_cast<TMaskEdit*>(w); m && !m->editMaskText().isEmpty()) m->setMaskedText(v);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(v);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(v);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A value outside the list gives -1. On a fixed list that clears the selection, rather than
    // leaving the previous entry showing as if it belonged to this row; an editable combo keeps
    // the value as typed text.
    const int at = c->findText(v);
    if (at >= 0 || !c->isEditable()) c->setCurrentIndex(at);
    else c->setEditText(v);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(v);
}

// Turns a control's name back into its column, the reverse of what reg does in buildDetail:
// DBTDEV_CPF_CNPJ gives dev_cpf_cnpj. A null object or a name without the prefix gives an empty
// string, which matches no column in the event handlers.
QString columnOf(const QObject* o) {
  const QString n = o ? o->objectName() : QString();
  return n.startsWith(QLatin1String("DBT"), Qt::CaseInsensitive) ? n.mid(3).toLower() : QString();
}

// The four parties filled from earlier entries: document column, the
// statement's columns, and the statement (the document is appended quoted).
struct Parte {
  const char* documento;
  // In the same order as the statement's SELECT list, because Preencher pairs them by index. The
  // first must be the party's name: Preencher looks at it to decide whether there is something to
  // keep.
  QStringList colunas;
  // Ends inside the subselect, right after the equals sign; Preencher adds the quoted document and
  // the closing parenthesis.
  QString sql;
};
const QList<Parte>& partes() {
  static const QList<Parte> p = {
      {"dev_cpf_cnpj",
       {QStringLiteral("dev_nome"), QStringLiteral("dev_cep"), QStringLiteral("dev_endereco"),
        QStringLiteral("dev_bairro"), QStringLiteral("dev_cidade"), QStringLiteral("dev_uf")},
       QStringLiteral("SELECT DEV_NOME, DEV_CEP, DEV_ENDERECO, DEV_BAIRRO,  DEV_CIDADE, DEV_UF\rFROM "
                      "tb_pt_distribuicao\rWHERE ID=(SELECT MAX(ID) FROM tb_pt_distribuicao WHERE DEV_CPF_CNPJ=")},
      {"apres_cpf_cnpj",
       {QStringLiteral("apres_nome")},
       QStringLiteral("SELECT APRES_NOME FROM tb_pt_distribuicao\rWHERE ID=(SELECT MAX(ID) FROM tb_pt_distribuicao\r"
                      "          WHERE APRES_CPF_CNPJ=")},
      {"ced_cpf_cnpj",
       {QStringLiteral("ced_nome")},
       QStringLiteral("SELECT CED_NOME\rFROM tb_pt_distribuicao\rWHERE ID=(SELECT MAX(ID) FROM tb_pt_distribuicao "
                      "WHERE CED_CPF_CNPJ=")},
      {"sac_cpf_cnpj",
       {QStringLiteral("sac_nome")},
       QStringLiteral("SELECT SAC_NOME\rFROM tb_pt_distribuicao\rWHERE ID=(SELECT MAX(ID) FROM tb_pt_distribuicao "
                      "WHERE SAC_CPF_CNPJ=")},
  };
  return p;
}
// The pointer leads into the static list of partes, which is built once and not changed, so it
// stays valid after the call. Null means the column is not one of the four documents.
const Parte* parteDe(const QString& documento) {
  for (const Parte& p : partes())
    if (documento == QLatin1String(p.documento)) return &p;
  return nullptr;
}

// The defaults in DoAfterInsert and the lookup in DoExit find an entry by its exact text. A
// changed spelling here would leave the combo without a selection for a new entry, or unmoved
// after an abbreviation is typed.
const QStringList& especies() {
  static const QStringList e = {
      QStringLiteral("CONTRATO DE ALUGUEL"), QStringLiteral("CONTRATO DE ALIENAÇÃO FIDUCIÁRIA"),
      QStringLiteral("CONTRATO DE CÂMBIO"), QStringLiteral("CÉDULA DE CRÉDITO BANCÁRIO"),
      QStringLiteral("CÉDULA DE CRÉDITO BANCÁRIO POR INDICAÇÃO"), QStringLiteral("CÉDULA DE CRÉDITO COMERCIAL"),
      QStringLiteral("CÉDULA DE CRÉDITO À EXPORTAÇÃO"), QStringLiteral("CÉDULA DE CRÉDITO INDUSTRIAL"),
      QStringLiteral("CÉDULA DE CRÉDITO RURAL"), QStringLiteral("CERTIDÃO DE CRÉDITO TRABALHISTA"),
      QStringLiteral("CONFISSÃO DE DÍVIDA"), QStringLiteral("CERTIDÃO DA DÍVIDA ATIVA"), QStringLiteral("CHEQUE"),
      QStringLiteral("CÉDULA HIPOTECÁRIA"), QStringLiteral("CONTA JUDICIALMENTE VERIFICADA"),
      QStringLiteral("CONTRATO DE LOCAÇÃO"), QStringLiteral("CONTRATO DE MÚTUO"),
      QStringLiteral("CÉDULA RURAL PIGNORATÍCIA HIPOTECÁRIA"), QStringLiteral("CÉDULA DO PRODUTOR RURAL"),
      QStringLiteral("CONTA DE PRESTAÇÃO DA SERVIÇOS"),
      QStringLiteral("CONTRATO DE COMPRA E VENDA COM RESERVA DE DOMÍNIO"), QStringLiteral("CÉDULA RURAL HIPOTECÁRIA"),
      QStringLiteral("CÉDULA RURAL PIGNORATÍCIA"), QStringLiteral("ESPÉCIE DE CONTRATO"),
      QStringLiteral("DUPLICATA DE VENDA MERCANTIL"), QStringLiteral("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO"),
      QStringLiteral("DUPLICATA RURAL"), QStringLiteral("DUPLICATA RURAL POR INDICAÇÃO"),
      QStringLiteral("DUPLICATA DE PRESTAÇÃO DE SERVIÇOS"),
      QStringLiteral("DUPLICATA DE PRESTAÇÃO DE SERVIÇOS POR INDICAÇÃO"),
      QStringLiteral("DIVERSOS (OUTROS DOCUMENTOS DE DÍVIDA)"), QStringLiteral("ENCARGOS CONDOMINIAIS"),
      QStringLiteral("LETRA DE CÂMBIO"), QStringLiteral("NOTA DE CRÉDITO COMERCIAL"),
      QStringLiteral("NOTA DE CRÉDITO À EXPORTAÇÃO"), QStringLiteral("NOTA DE CRÉDITO INDUSTRIAL"),
      QStringLiteral("NOTA DE CRÉDITO RURAL"), QStringLiteral("NOTA PROMISSÓRIA"),
      QStringLiteral("NOTA PROMISSÓRIA RURAL"), QStringLiteral("RECIBO DE ALUGUEL"),
      QStringLiteral("SENTENÇA JUDICIAL"), QStringLiteral("TERMO DE ACORDO"),
      QStringLiteral("TERMO DE CONCILIAÇÃO DA JUSTIÇA DO TRABALHO"), QStringLiteral("TRIPLICATA DE VENDA MERCANTIL"),
      QStringLiteral("TRIPLICATA DE PRESTAÇÃO DE SERVIÇO"), QStringLiteral("WARRANT")};
  return e;
}

struct Rotulo {
  const char* coluna;
  const char16_t* rotulo;
};
// Also decides what the list shows: the constructor hides a column that has no caption here. The
// keys must be lower case, since field names are lowered before the lookup.
const Rotulo kRotulos[] = {
    {"id", u"Identificador"}, {"proc_protocolo", u"Protocolo"}, {"proc_ds_zadodovu", u"Cartório"},
    {"proc_ds_pgcustas", u"Emol. PG"}, {"proc_ds_data", u"Distribuido"}, {"proc_ds_selo", u"Selo"},
    {"tit_especie_sigla", u"Sigla"}, {"tit_especie", u"Espécie"}, {"tit_endosso", u"Endosso"},
    {"tit_aceite", u"Aceite"}, {"tit_motivo", u"Motivo"}, {"tit_dtemissao", u"Emissão"},
    {"tit_dtvencimento", u"Vencimento"}, {"tit_nosson", u"Nosso Número"}, {"tit_numero", u"Nº Título"},
    {"tit_vr_total", u"Valor"}, {"tit_vr_saldo", u"Saldo"}, {"apres_cpf_cnpj", u"Apresentante [CPF/CNPJ]"},
    {"apres_nome", u"Apresentante [Nome]"}, {"apres_cep", u"Apresentante [CEP]"},
    {"apres_endereco", u"Apresentante [Endereço]"}, {"apres_bairro", u"Apresentante [Bairro]"},
    {"apres_cidade", u"Apresentante [Cidade]"}, {"apres_uf", u"Apresentante [UF]"},
    {"dev_cpf_cnpj", u"Devedor [CPF/CNPJ]"}, {"dev_nome", u"Devedor [Nome]"}, {"dev_cep", u"Devedor [CEP]"},
    {"dev_endereco", u"Devedor [Endereço]"}, {"dev_bairro", u"Devedor [Bairro]"},
    {"dev_cidade", u"Devedor [Cidade]"}, {"dev_uf", u"Devedor [UF]"}, {"sac_cpf_cnpj", u"Sacador [CPF/CNPJ]"},
    {"sac_nome", u"Sacador [Nome]"}, {"ced_cpf_cnpj", u"Cedente [CPF/CNPJ]"}, {"ced_nome", u"Cedente [Nome]"},
    {"ced_codigo", u"Cedente [Agência/Código]"}, {"observacao", u"Observação"},
    {"proc_ap_data", u"Apontamento [Data]"}, {"proc_oc_tipo", u"Apontamento [Tipo de Ocorrência]"},
    {"proc_oc_irregularidade", u"Apontamento [Irregularidade]"}, {"proc_oc_data", u"Apontamento [Ocorrência Data]"},
    {"proc_ca_data", u"Apontamento [Cancelamento]"}, {"proc_zadodovu_custas", u"Apontamento [Emolumentos]"},
    {"proc_ds_eletronico", u"Eletrônico"},
};

// Columns that get the F2 lookup, formatting while typing and change tracking. Each needs its
// entry in partes, or Preencher returns without doing anything.
const QStringList kDocumentos = {QStringLiteral("dev_cpf_cnpj"), QStringLiteral("apres_cpf_cnpj"),
                                 QStringLiteral("ced_cpf_cnpj"), QStringLiteral("sac_cpf_cnpj")};
}  // namespace

// ------------------------------------------------------------------ creation

TDistribuicao::TDistribuicao(DbConnection* db)
    : TModuleForm(QStringLiteral("TDistribuicao"), QStringLiteral("Distribuicao"), kTitulo, QColor(0xFE, 0xFE, 0xFE)),
      db_(db) {
  resize(1100, 720);
  // The controller's column of buttons has a place of its own at the left,
  // beside the list and the entry form, so it keeps its height in every state.
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* botoes = new QWidget(this);
  botoes->setObjectName(QStringLiteral("PanelBotoes"));
  l->addWidget(botoes);
  auto* faces = new QVBoxLayout();
  PanelBusca = new QWidget(this);
  PanelBusca->setObjectName(QStringLiteral("PanelBusca"));
  faces->addWidget(PanelBusca, 1);
  PanelCadastro = new QScrollArea(this);
  PanelCadastro->setObjectName(QStringLiteral("PanelCadastro"));
  PanelCadastro->setWidgetResizable(true);
  PanelCadastro->setWidget(buildDetail());
  faces->addWidget(PanelCadastro, 2);
  l->addLayout(faces, 1);

  AfterInsert = [this] { DoAfterInsert(); };
  BeforeEdit = [this] { DoBeforeEdit(); };
  BeforePost = [this] { DoBeforePost(); };
  AfterPost = [this] { DoAfterPost(); };
  AfterCancel = [this] { DoAfterCancel(); };
  FFuncoes = [this] { DoFFuncoes(); };
  OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DoKeyDown(s, k, m); };
  OnKeyUp = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DoKeyUp(s, k, m); };
  OnKeyPress = [this](QObject* s, QChar& k) { DoKeyPress(s, k); };
  OnEnter = [this](QObject* s) { DoEnter(s); };
  OnExit = [this](QObject* s) { DoExit(s); };

  tb_pt_distribuicao = new TListQuery(QStringLiteral("tb_pt_distribuicao"), this);
  tb_pt_distribuicao->setConnection(db_);
  // The statement is opened empty because only its fields are needed here: the loops below set
  // captions, formats and save tags on them before the controller lists anything.
  tb_pt_distribuicao->setSQL(ControlesSQL::EmptyListStatement(ListSQL(), QStringLiteral("id")));
  tb_pt_distribuicao->open();
  QHash<QString, QString> rotulos;
  for (const Rotulo& r : kRotulos) rotulos.insert(QString::fromLatin1(r.coluna), QString::fromUtf16(r.rotulo));
  for (int i = 0; i < tb_pt_distribuicao->fieldCount(); ++i) {
    TDataField* f = tb_pt_distribuicao->field(i);
    const QString n = f->fieldName().toLower();
    const QString caption = rotulos.value(n);
    if (!caption.isEmpty()) f->DisplayLabel = caption;
    f->Visible = !caption.isEmpty();
    // The two numbers are tested before the general kinds, so they get leading zeros whatever
    // their column type: 42 shows as 000042 and office 3 as 03.
    if (n == QLatin1String("id")) f->DisplayFormat = QStringLiteral("000000");
    else if (n == QLatin1String("proc_ds_zadodovu")) f->DisplayFormat = QStringLiteral("00");
    else if (f->isFloat() || f->dataType() == FieldType::BCD) f->DisplayFormat = QStringLiteral("R$ #,##0.00");
    else if (f->isDateKind()) f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  }
  Controles = NewControlesBotoes(this, tb_pt_distribuicao, ListSQL(), false, QString());
  // Every column with an entry control is saved, but the electronic mark.
  for (int i = 0; i < tb_pt_distribuicao->fieldCount(); ++i) {
    TDataField* f = tb_pt_distribuicao->field(i);
    f->Tag = f->fieldName().compare(QLatin1String("proc_ds_eletronico"), Qt::CaseInsensitive) == 0 ? 0 : 1;
  }
  // Hands the controller the extra statement that marks the seal as used, so that it runs together
  // with the row's own save.
  Controles->ScriptAdicional = [this](TClientDataSet*, const QString& chave) { return salvarSelo(chave); };
  // The offices taking part in the distribution. Number proposals draw on this list, and an office
  // typed in DoAfterInsert must be in it.
  ZADODOVUS = DistributionOffices::parse(GetCadastroValue(QStringLiteral("DSPCRTNUM")));
}

TDistribuicao::~TDistribuicao() {
  // A window closed in the middle of an entry gives its seals back.
  try {
    // Failures are swallowed because an exception that leaves a destructor ends the program.
    liberarReservas();
  } catch (const std::exception&) {
  }
}

DbConnection& TDistribuicao::Connection() const { return db_ ? *db_ : DefaultConnection(); }

QString TDistribuicao::ListSQL() { return QStringLiteral("select * from tb_pt_distribuicao <%WHERE%> "); }

// Builds the form group by group with small local helpers that share g, box, row and col. The
// helpers place controls in call order, so moving a call moves the control on screen; the Tab
// order is set separately at the end.
QWidget* TDistribuicao::buildDetail() {
  auto* central = new QWidget();
  central->setObjectName(QStringLiteral("PanelCadastroCentral"));
  auto* v = new QVBoxLayout(central);
  QGridLayout* g = nullptr;
  QWidget* box = nullptr;
  int row = 0, col = 0;
  // Starts a new box and resets the position; later calls of place, edit, mask, combo and button
  // go into it until the next group.
  auto group = [&](const QString& title) {
    auto* gb = new QGroupBox(title, central);
    g = new QGridLayout(gb);
    for (int i = 0; i < 6; ++i) g->setColumnStretch(i, 1);
    box = gb;
    row = 0;
    col = 0;
    v->addWidget(gb);
  };
  auto place = [&](const QString& caption, QWidget* w, int span = 1) {
    // Six columns per row, and a control that does not fit whole starts the next one: at column 5
    // a span of 2 would reach 7, so it moves to column 0 of the next row. Each logical row takes
    // two grid rows, the caption above and the control below.
    if (col + span > 6) {
      ++row;
      col = 0;
    }
    g->addWidget(new QLabel(caption, box), row * 2, col, 1, span);
    g->addWidget(w, row * 2 + 1, col, 1, span);
    col += span;
  };
  // The object name and the key in campos_ must both come from the column name: columnOf relies on
  // the first and campo on the second. The name passed in must be lower case, because campo lowers
  // what it looks up but the key is stored as given.
  auto reg = [&](const char* c, QWidget* w) {
    const QString n = QString::fromLatin1(c);
    w->setObjectName(QStringLiteral("DBT") + n.toUpper());
    campos_.insert(n, w);
    return w;
  };
  auto edit = [&](const char* c, const QString& caption, int span = 1, int max = 0) {
    auto* e = new QLineEdit(box);
    if (max > 0) e->setMaxLength(max);
    reg(c, e);
    place(caption, e, span);
    return e;
  };
  auto mask = [&](const char* c, const QString& caption, const QString& m, int span = 1) {
    auto* e = new TMaskEdit(box);
    e->setEditMask(m);
    reg(c, e);
    place(caption, e, span);
    return e;
  };
  auto combo = [&](const char* c, const QString& caption, const QStringList& items, int span = 1) {
    auto* e = new QComboBox(box);
    e->addItems(items);
    reg(c, e);
    place(caption, e, span);
    return e;
  };
  // A party's lookup button (hint "Buscar (F2)") beside its last control.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, box);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QStringLiteral("Buscar (F2)"));
    // A click leaves the focus in the field being typed in, so pressing the button does not count
    // as leaving that field.
    b->setFocusPolicy(Qt::NoFocus);
    place(QString(), b);
    return b;
  };

  group(QStringLiteral("Distribuição"));
  DBTID = new QLabel(box);
  DBTID->setObjectName(QStringLiteral("DBTID"));
  DBTID->setFrameShape(QFrame::StyledPanel);
  DBTID->setMinimumHeight(22);
  DBTID->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the mouse release is caught in eventFilter and passed on to
  // DBTIDClick.
  DBTID->installEventFilter(this);
  campos_.insert(QStringLiteral("id"), DBTID);
  place(QStringLiteral("Número"), DBTID);
  QLineEdit* office = edit("proc_ds_zadodovu", QStringLiteral("Cartório"));
  // Not typed into directly: the office comes from the proposal or is entered together with the
  // number. The date and the protocol are likewise filled by DoAfterInsert and DoBeforePost.
  office->setReadOnly(true);
  QComboBox* pg = combo("proc_ds_pgcustas", QStringLiteral("PG Custas"), {QStringLiteral("NÃO"), QStringLiteral("SIM")});
  TMaskEdit* data = mask("proc_ds_data", QStringLiteral("Distribuído"), kDateMask);
  data->setEnabled(false);
  QLineEdit* selo = edit("proc_ds_selo", QStringLiteral("Selo"), 1, 20);
  selo->setReadOnly(true);
  btSelo = new QPushButton(QStringLiteral("..."), box);
  btSelo->setObjectName(QStringLiteral("btSelo"));
  btSelo->setToolTip(QStringLiteral("Selo (F2)"));
  btSelo->setFocusPolicy(Qt::NoFocus);
  place(QString(), btSelo);
  QLineEdit* protocolo = edit("proc_protocolo", QStringLiteral("Protocolo"), 2, 23);
  protocolo->setEnabled(false);

  group(QStringLiteral("Título"));
  QWidget* sigla = edit("tit_especie_sigla", QStringLiteral("Sigla"), 1, 3);
  QWidget* especie = combo("tit_especie", QStringLiteral("Espécie"), especies(), 3);
  QWidget* endosso = combo("tit_endosso", QStringLiteral("Endosso"),
                           {QStringLiteral("MANDATO"), QStringLiteral("TRANSLATIVO"), QStringLiteral("SEM ENDOSSO")});
  QWidget* aceite = combo("tit_aceite", QStringLiteral("Aceite"), {QStringLiteral("NÃO"), QStringLiteral("SIM")});
  QWidget* motivo = combo("tit_motivo", QStringLiteral("Motivo"),
                          {QStringLiteral("POR FALTA DE PAGAMENTO"), QStringLiteral("POR FALTA DE ACEITE"),
                           QStringLiteral("POR FALTA DE DEVOLUÇÃO"),
                           QStringLiteral("PARA O EXERCÍCIO DO DIREITO DE REGRESSO"),
                           QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)")},
                          3);
  QWidget* emissao = mask("tit_dtemissao", QStringLiteral("Emissão"), kDateMask);
  QWidget* vencimento = mask("tit_dtvencimento", QStringLiteral("Vencimento"), kDateMask);
  QWidget* nosso = edit("tit_nosson", QStringLiteral("Nosso Número"), 1, 40);
  QWidget* numero = edit("tit_numero", QStringLiteral("Nº Título"), 1, 40);
  QWidget* valor = edit("tit_vr_total", QStringLiteral("Valor"));
  QWidget* saldo = edit("tit_vr_saldo", QStringLiteral("Saldo"));

  group(QStringLiteral("Apresentante"));
  // Eighteen characters hold a formatted CNPJ, fourteen digits and four separators. A limit of
  // fourteen would cut it while DoKeyUp adds the punctuation.
  QWidget* apDoc = edit("apres_cpf_cnpj", QStringLiteral("CPF/CNPJ"), 1, 18);
  btApresentante = button("btApresentante", QStringLiteral("Buscar"));
  QWidget* apNome = edit("apres_nome", QStringLiteral("Nome"), 4, 200);
  QWidget* apCep = mask("apres_cep", QStringLiteral("CEP"), kCepMask);
  QWidget* apEnd = edit("apres_endereco", QStringLiteral("Endereço"), 3, 200);
  QWidget* apBairro = edit("apres_bairro", QStringLiteral("Bairro"), 2, 40);
  QWidget* apCidade = edit("apres_cidade", QStringLiteral("Cidade"), 2, 40);
  QWidget* apUf = edit("apres_uf", QStringLiteral("UF"), 1, 2);

  group(QStringLiteral("Devedor"));
  QWidget* dvDoc = edit("dev_cpf_cnpj", QStringLiteral("CPF/CNPJ"), 1, 18);
  btDevedor = button("btDevedor", QStringLiteral("Buscar"));
  QWidget* dvNome = edit("dev_nome", QStringLiteral("Nome"), 4, 200);
  QWidget* dvCep = mask("dev_cep", QStringLiteral("CEP"), kCepMask);
  btDevCep = button("btDevCep", QStringLiteral("CEP"));
  QWidget* dvEnd = edit("dev_endereco", QStringLiteral("Endereço"), 4, 200);
  QWidget* dvBairro = edit("dev_bairro", QStringLiteral("Bairro"), 2, 40);
  QWidget* dvCidade = edit("dev_cidade", QStringLiteral("Cidade"), 2, 40);
  QWidget* dvUf = edit("dev_uf", QStringLiteral("UF"), 1, 2);

  group(QStringLiteral("Sacador e Cedente"));
  QWidget* scDoc = edit("sac_cpf_cnpj", QStringLiteral("Sacador CPF/CNPJ"), 1, 18);
  btSacador = button("btSacador", QStringLiteral("Buscar"));
  QWidget* scNome = edit("sac_nome", QStringLiteral("Sacador Nome"), 4, 200);
  // The drawer's address is kept but not shown.
  for (const char* c : {"sac_endereco", "sac_cidade", "sac_uf"}) edit(c, QString())->hide();
  mask("sac_cep", QString(), kCepMask)->hide();
  btSacCep = new QPushButton(QStringLiteral("CEP"), box);
  btSacCep->setObjectName(QStringLiteral("btSacCep"));
  btSacCep->hide();
  // Marks the row as full, so the next control wraps. Otherwise the assignee's fields would start
  // at column 4, after the four places taken by the hidden controls.
  col = 6;
  QWidget* cdDoc = edit("ced_cpf_cnpj", QStringLiteral("Cedente CPF/CNPJ"), 1, 18);
  btCedente = button("btCedente", QStringLiteral("Buscar"));
  QWidget* cdNome = edit("ced_nome", QStringLiteral("Cedente Nome"), 3, 200);
  QWidget* cdCod = edit("ced_codigo", QStringLiteral("Agência/Código"), 1, 15);

  group(QStringLiteral("Observação"));
  auto* obs = new QPlainTextEdit(box);
  reg("observacao", obs);
  obs->setTabChangesFocus(true);
  obs->setFixedHeight(60);
  place(QString(), obs, 6);
  v->addStretch();

  // Office, fees, date, seal and protocol are outside the entry order.
  for (QWidget* w : {static_cast<QWidget*>(office), static_cast<QWidget*>(pg), static_cast<QWidget*>(data),
                     static_cast<QWidget*>(selo), static_cast<QWidget*>(protocolo)})
    w->setFocusPolicy(Qt::ClickFocus);
  // The agency code must stay last: leaving it makes DoExit save the entry and open the next one,
  // so a field placed after it would be skipped in fast typing.
  const QList<QWidget*> ordem = {sigla, especie, endosso, aceite, motivo, emissao, vencimento, nosso, numero,
                                 valor, saldo, apDoc, apNome, apCep, apEnd, apBairro, apCidade, apUf,
                                 dvDoc, dvNome, dvCep, dvEnd, dvBairro, dvCidade, dvUf, scDoc, scNome,
                                 cdDoc, cdNome, cdCod};
  for (int i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);

  connect(btSelo, &QPushButton::clicked, this, [this] { btSeloClick(); });
  for (QPushButton* b : {btDevedor, btApresentante, btSacador, btCedente})
    connect(b, &QPushButton::clicked, this, [this, b] {
      // The buttons stay clickable while a row is only being viewed; without this test a click
      // would overwrite the fields shown.
      if (editando()) Preencher(b, false);
    });
  // The CEP buttons keep the CEP's eight digits (no lookup service here).
  auto cep = [this](const char* c) {
    QString d = texto(QString::fromLatin1(c));
    d.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Everything but digits is dropped first, including the mask's dots, dash and blanks:
    // 12.345-678 becomes 12345678.
    setTexto(QString::fromLatin1(c), d.left(8));
  };
  // The helper is captured by value because it is a local of buildDetail and is gone when the
  // click arrives.
  connect(btDevCep, &QPushButton::clicked, this, [cep] { cep("dev_cep"); });
  connect(btSacCep, &QPushButton::clicked, this, [cep] { cep("sac_cep"); });
  return central;
}

// Returns null for a column with no control. setTexto then does nothing and texto gives an empty
// string, so a misspelled column name passes without an error.
QWidget* TDistribuicao::campo(const QString& coluna) const { return campos_.value(coluna.toLower()); }
QString TDistribuicao::texto(const QString& coluna) const { return textOf(campo(coluna)); }
void TDistribuicao::setTexto(const QString& coluna, const QString& valor) {
  if (QWidget* w = campo(coluna)) setTextOf(w, valor);
}

// True only while a row is being inserted or changed. The field aids test it first, so that
// browsing the list does not alter the controls or query for parties.
bool TDistribuicao::editando() const {
  return Controles && (Controles->State == TState::Inserir || Controles->State == TState::Editar);
}

bool TDistribuicao::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBTID && event->type() == QEvent::MouseButtonRelease) {
    try {
      // DBTIDClick leaves by EEditorAbort once it has told the user why. The abort has to stop
      // here, since Qt does not support exceptions passing through its event delivery.
      DBTIDClick();
    } catch (const EEditorAbort&) {
    }
    return true;
  }
  return TModuleForm::eventFilter(watched, event);
}

void TDistribuicao::mostrarNumero(qint64 id, int office) {
  DBTID->setText(fmt(id, 6));
  setTexto(QStringLiteral("proc_ds_zadodovu"), fmt(office, 2));
}

// --------------------------------------------------------------------- hooks

void TDistribuicao::DoAfterInsert() {
  // Prepares a new entry in a fixed order: number and office, date, default texts, then the seal.
  // The number comes from a proposal and is checked against the table only at the end, so by the
  // time the user may be asked for another the form is already filled.
  DbConnection& db = Connection();
  const DistributionProposal p = DistributionNumbering::proposeManual(db, ZADODOVUS);
  // Marks the number as a proposal, which DoBeforePost may replace on its own. It turns true once
  // the user types one.
  numeroEscolhido_ = false;
  qint64 id = p.id;
  int office = p.office.toInt();
  mostrarNumero(id, office);
  // The date is taken from the database server, so desks with different clocks still enter the
  // same day.
  const DbResult hoje = db.query(QStringLiteral("select curdate()"));
  setTexto(QStringLiteral("proc_ds_data"),
           QDate::fromString(hoje.text(0, 0), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
  setTexto(QStringLiteral("apres_cpf_cnpj"), p.apresCpfCnpj);
  setTexto(QStringLiteral("apres_nome"), p.apresNome);
  setTexto(QStringLiteral("proc_ds_pgcustas"), QStringLiteral("NÃO"));
  setTexto(QStringLiteral("tit_especie_sigla"), QStringLiteral("DMI"));
  setTexto(QStringLiteral("tit_especie"), QStringLiteral("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO"));
  setTexto(QStringLiteral("tit_endosso"), QStringLiteral("MANDATO"));
  setTexto(QStringLiteral("tit_aceite"), QStringLiteral("NÃO"));
  setTexto(QStringLiteral("tit_motivo"), QStringLiteral("POR FALTA DE PAGAMENTO"));
  // The proposed seal is reserved at once, so no other desk offers it too.
  const QStringList selo = Seals::reserveNext(db, 1, 1);
  reservados_ << selo;
  // Empty when no seal could be reserved. The entry goes on without one, and btSelo can still pick
  // one.
  setTexto(QStringLiteral("proc_ds_selo"), selo.value(0));
  // Electronic rows may hold the numbers after the last manual one.
  while (DistributionNumbering::exists(db, id)) {
    // Asks until the number is free: if the user types another one in use, the loop tests it and
    // asks again, now offering the typed number. An empty answer list is treated as giving up.
    TArrayString v;
    PerguntarValores(kTitulo, {QStringLiteral("Próximo Protocolo"), QStringLiteral("Próximo Cartório")},
                     {QStringLiteral("999999"), QStringLiteral("99")}, {6, 2}, {TTipos::tpInteiro, TTipos::tpInteiro},
                     {fmt(id, 6), ZADODOVUS.value(0)}, {}, v);
    if (v.isEmpty()) {
      // The entry is cancelled through the controller's button, and DoAfterCancel then returns the
      // seal reserved above. The throw ends this hook so nothing after it touches a cancelled
      // entry.
      Controles->btCancelar->click();
      throw EEditorAbort();
    }
    bool okId = false, okOffice = false;
    const qint64 n = v.value(0).trimmed().toLongLong(&okId);
    const int o = v.value(1).trimmed().toInt(&okOffice);
    // The office must be one of ZADODOVUS. With offices 1, 2 and 3, typing 4 gives index -1 and
    // the entry is cancelled; an empty list refuses every office.
    if (!okId || !okOffice || n < 1 || DistributionOffices::indexOf(ZADODOVUS, o) < 0) {
      ShowMessageBox(QStringLiteral("Dados fornecidos inválidos.\r\r") +
                     (okId && okOffice ? QStringLiteral("Cartório %1 não está entre os cartórios da distribuição (%2).")
                                             .arg(fmt(o, 2), ZADODOVUS.join(QStringLiteral(", ")))
                                       : QStringLiteral("Informe números inteiros.")));
      Controles->btCancelar->click();
      throw EEditorAbort();
    }
    id = n;
    office = o;
    numeroEscolhido_ = true;
    mostrarNumero(id, office);
  }
  PanelCadastro->ensureVisible(0, 0);
}

void TDistribuicao::DoBeforeEdit() {
  // Remembers the seal the row was saved with. salvarSelo compares against it, so that saving
  // other changes does not use the same seal a second time.
  seloCarregado_ = texto(QStringLiteral("proc_ds_selo")).trimmed();
  numeroEscolhido_ = true;
}

void TDistribuicao::DoBeforePost() {
  DbConnection& db = Connection();
  // The label holds zeros in front, but the conversion is in base 10 by default, so 000123 reads
  // as 123.
  qint64 id = DBTID->text().toLongLong();
  int office = texto(QStringLiteral("proc_ds_zadodovu")).toInt();
  if (Controles->State == TState::Inserir && DistributionNumbering::exists(db, id)) {
    // Another desk saved this number since it was proposed: the next proposal.
    if (numeroEscolhido_) {
      // A number the user typed is not swapped for another behind their back; the save stops and
      // the entry stays as it was typed. Only an untouched proposal is replaced below.
      ShowMessageBox(QStringLiteral("Protocolo já existente, a alteração será cancelada."));
      throw EEditorAbort();
    }
    const DistributionProposal p = DistributionNumbering::proposeManual(db, ZADODOVUS);
    // The fresh proposal is tested as well, because electronic rows may already hold the number
    // after the last manual one. There is no second round: if it is taken too, the save stops.
    if (DistributionNumbering::exists(db, p.id)) {
      ShowMessageBox(QStringLiteral("Protocolo já existente, a alteração será cancelada."));
      throw EEditorAbort();
    }
    id = p.id;
    office = p.office.toInt();
    mostrarNumero(id, office);
  }
  const QDate data = QDate::fromString(texto(QStringLiteral("proc_ds_data")), QStringLiteral("dd/MM/yyyy"));
  // Composed last, since it is built from the date, the office and the number, and the last two
  // may have just changed.
  setTexto(QStringLiteral("proc_protocolo"), DistributionProtocol::compose(data, office, id));
}

QStringList TDistribuicao::salvarSelo(const QString&) {
  // The seal is used in the entry's own transaction: a saved entry never
  // leaves its seal merely reserved (a reservation ends with the program).
  const QString selo = texto(QStringLiteral("proc_ds_selo")).trimmed();
  // No statement is needed for an empty seal or for an edit that kept its seal. A new entry uses
  // its seal whatever seloCarregado_ still holds from an earlier edit.
  if (selo.isEmpty() || (Controles->State == TState::Editar && selo == seloCarregado_)) return {};
  SealUse use;
  use.local = QStringLiteral("tb_pt_distribuicao");
  // Going through a number removes the zeros in front, so the seal refers to row 42 and not to
  // 000042.
  use.numero = QString::number(DBTID->text().toLongLong());
  return {Seals::consumeSql(Connection(), 1, {selo}, use)};
}

void TDistribuicao::DoAfterPost() {
  const QString selo = texto(QStringLiteral("proc_ds_selo")).trimmed();
  // The saved seal is now used, so it leaves the list before the rest is released; otherwise
  // liberarReservas would release the seal of the row just saved.
  reservados_.removeAll(selo);
  liberarReservas();
}

void TDistribuicao::DoAfterCancel() { liberarReservas(); }

void TDistribuicao::liberarSelo(const QString& selo) {
  // Releases only a seal this window itself reserved. A seal that came with a saved row is not in
  // reservados_, so replacing it in an edit does not put it back among the free ones.
  if (selo.isEmpty() || !reservados_.contains(selo)) return;
  Seals::release(Connection(), 1, {selo});
  // Taken off the list after the release: if the release throws, the seal is still listed and a
  // later liberarReservas tries it again.
  reservados_.removeAll(selo);
}

void TDistribuicao::liberarReservas() {
  if (reservados_.isEmpty()) return;
  // Clearing comes second for the same reason: a failed release keeps the list for the next hook
  // or the destructor.
  Seals::release(Connection(), 1, reservados_);
  reservados_.clear();
}

void TDistribuicao::DoFFuncoes() {
  const QString cls = QStringLiteral("TDistribuicao_Eletronica");
  // An electronic distribution window that already exists is reused. Otherwise the registered
  // dialog is made, or a placeholder when none is registered under that name.
  QDialog* d = qobject_cast<QDialog*>(FindAppComponent(QStringLiteral("Distribuicao_Eletronica")));
  const bool made = !d;
  if (!d) {
    if (ModuleForms::hasDialog(cls)) d = ModuleForms::createDialog(cls);
    else d = new TDialogPending(cls, QStringLiteral("Distribuicao_Eletronica"), QStringLiteral("Distribuição [Importar Remessa]"));
  }
  // Deletes the dialog on leaving the method, also when the modal run throws, but only if it was
  // made here; one that was found belongs to someone else.
  struct Free {
    QDialog* d;
    bool made;
    ~Free() {
      if (made) delete d;
    }
  } free{d, made};
  ShowModalDimmed(d);
}

void TDistribuicao::DBTIDClick() {
  // The number can be changed only while inserting; on a saved row the click does nothing.
  if (!Controles || Controles->State != TState::Inserir) return;
  TArrayString v;
  PerguntarValores(kTitulo, {QStringLiteral("Protocolo"), QStringLiteral("Cartório")},
                   {QStringLiteral("999999"), QStringLiteral("99")}, {6, 2}, {TTipos::tpInteiro, TTipos::tpInteiro},
                   {DBTID->text(), texto(QStringLiteral("proc_ds_zadodovu"))}, {}, v);
  if (v.isEmpty()) {
    ShowMessageBox(QStringLiteral("Operação cancelada pelo usuário."));
    throw EEditorAbort();
  }
  bool okId = false, okOffice = false;
  const qint64 n = v.value(0).trimmed().toLongLong(&okId);
  const int o = v.value(1).trimmed().toInt(&okOffice);
  if (!okId || !okOffice || n < 1) {
    ShowMessageBox(QStringLiteral("Dados fornecidos inválidos, a operação será cancelada."));
    throw EEditorAbort();
  }
  // The typed number is checked at once, so the user learns of a clash before filling in the rest.
  // DoBeforePost checks again, because another desk may save it in the meantime.
  const DbResult r = Connection().query(QStringLiteral("select count(id) from tb_pt_distribuicao where id = ") +
                                        Connection().quote(QString::number(n)));
  if (r.rowCount() > 0 && r.text(0, 0).toLongLong() > 0) {
    ShowMessageBox(QStringLiteral("Protocolo já existente, a alteração será cancelada."));
    throw EEditorAbort();
  }
  // From here on DoBeforePost refuses a clash instead of proposing another number.
  numeroEscolhido_ = true;
  mostrarNumero(n, o);
}

// Returns the text to put in the seal field. A refused permission or a picker that does not return
// exactly one seal gives back the old text, so the caller can assign the result without testing
// it.
QString TDistribuicao::DistribuicaoSELO(const QString& SeloOLD) {
  const QString antigo = SeloOLD.trimmed();
  // Permission is asked only when a seal would be replaced; filling an empty field needs none. A
  // new entry normally has its proposed seal already, so changing that one asks as well.
  if (!antigo.isEmpty() && !AskPermission(QStringLiteral("JEWFV59806"))) {
    ShowMessageBox(QStringLiteral("Alteração não permitida!"));
    return SeloOLD;
  }
  // The picker offers only free seals and hands the chosen one out reserved.
  const TArrayString s = SelecionarSelos(TArrayString{SeloOLD}, 1);
  if (s.size() != 1) return SeloOLD;
  const QString novo = s.first().trimmed();
  // Listed before the old seal is let go, so that the new reservation is given back if the entry
  // is cancelled. The test keeps a seal from being listed twice.
  if (!novo.isEmpty() && !reservados_.contains(novo)) reservados_ << novo;
  // Picking the same seal again must not release it, as the entry still carries it.
  if (novo != antigo) liberarSelo(antigo);
  return novo;
}

void TDistribuicao::btSeloClick() {
  if (!editando()) return;
  setTexto(QStringLiteral("proc_ds_selo"), DistribuicaoSELO(texto(QStringLiteral("proc_ds_selo"))));
}

// Fills a party's fields from the newest row that has the same document, found by the highest id.
// Sender is either one of the four lookup buttons or the document field itself; any other control
// finds no party and nothing happens. Conserva protects a name already on the form.
void TDistribuicao::Preencher(QObject* Sender, bool Conserva) {
  QString documento;
  if (Sender == btDevedor) documento = QStringLiteral("dev_cpf_cnpj");
  else if (Sender == btApresentante) documento = QStringLiteral("apres_cpf_cnpj");
  else if (Sender == btCedente) documento = QStringLiteral("ced_cpf_cnpj");
  else if (Sender == btSacador) documento = QStringLiteral("sac_cpf_cnpj");
  else documento = columnOf(Sender);
  const Parte* p = parteDe(documento);
  if (!p) return;
  // Only the name is looked at: with Conserva set and a name present, the address is left alone
  // too, so a party corrected by hand is not overwritten halfway.
  if (Conserva && !texto(p->colunas.first()).trimmed().isEmpty()) return;
  DbConnection& db = Connection();
  // The document is compared exactly as it stands in the field, punctuation included, so it
  // matches rows stored in that same form. Quoting goes through the connection because the text
  // was typed by the user.
  const DbResult r = db.query(p->sql + db.quote(texto(documento)) + u')');
  for (int i = 0; i < p->colunas.size(); ++i)
    setTexto(p->colunas[i], r.rowCount() > 0 && !r.isNull(0, i) ? r.text(0, i).trimmed() : QString());
}

// ---------------------------------------------------------------- field aids

void TDistribuicao::DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers) {
  // F2 acts on the column of the field that has the key. On a document it always searches again
  // and replaces the name, unlike leaving the field without a change.
  if (!editando() || key != Qt::Key_F2) return;
  const QString c = columnOf(sender);
  if (kDocumentos.contains(c)) Preencher(sender, false);
  else if (c == QLatin1String("proc_ds_selo")) btSelo->click();
  else if (c == QLatin1String("dev_cep")) btDevCep->click();
  else if (c == QLatin1String("sac_cep")) btSacCep->click();
}

void TDistribuicao::DoKeyUp(QObject* sender, int& key, Qt::KeyboardModifiers) {
  // Only digit keys reformat the text. Backspace and the arrows leave it alone; otherwise a
  // separator just deleted would come straight back and the user could not erase past it.
  if (!editando() || key < Qt::Key_0 || key > Qt::Key_9 || !kDocumentos.contains(columnOf(sender))) return;
  auto* e = qobject_cast<QLineEdit*>(sender);
  if (!e) return;
  QString digits = e->text();
  digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  const QString f = FormatCpfCnpj(digits);
  // When FormatCpfCnpj gives nothing, the bare digits are kept so that typing can go on.
  e->setText(f.isEmpty() ? digits : f);
  // The text was replaced as a whole and its length may have grown by separators, so the cursor is
  // put back at the end for the next digit.
  e->setCursorPosition(e->text().size());
}

void TDistribuicao::DoKeyPress(QObject*, QChar& key) {
  // Changes the character before it reaches the field. Only the plain letters a to z are raised;
  // digits, signs and accented letters pass as typed.
  if (key >= u'a' && key <= u'z') key = key.toUpper();
}

void TDistribuicao::DoEnter(QObject* sender) {
  // Keeps the document as it was on entry, so that DoExit can tell an edited document from one
  // merely passed over with Tab.
  if (kDocumentos.contains(columnOf(sender))) CPF_CNPJ_Change = textOf(qobject_cast<QWidget*>(sender));
}

void TDistribuicao::DoExit(QObject* sender) {
  if (!editando()) return;
  const QString c = columnOf(sender);
  if (kDocumentos.contains(c)) {
    // An unchanged document keeps the name on the form; a changed one is looked up anew, and an
    // unknown one clears the old party's fields. Tabbing through a party whose name was typed by
    // hand therefore loses nothing.
    Preencher(sender, texto(c) == CPF_CNPJ_Change);
    if (c == QLatin1String("sac_cpf_cnpj") && texto(QStringLiteral("ced_cpf_cnpj")).trimmed().isEmpty()) {
      // Runs after Preencher, so the drawer's name found just above is copied with the document.
      // An assignee already entered is left alone.
      setTexto(QStringLiteral("ced_cpf_cnpj"), texto(QStringLiteral("sac_cpf_cnpj")));
      setTexto(QStringLiteral("ced_nome"), texto(QStringLiteral("sac_nome")));
    }
  } else if (c == QLatin1String("tit_vr_total")) {
    const QString s = texto(QStringLiteral("tit_vr_saldo")).trimmed();
    // The balance follows the total only while it is blank or zero: a total of R$ 150,00 fills an
    // empty balance, but a partial balance of R$ 80,00 stays.
    if (s.isEmpty() || s == QStringLiteral("R$ 0,00")) setTexto(QStringLiteral("tit_vr_saldo"), texto(c));
  } else if (c == QLatin1String("ced_codigo")) {
    // Entry goes on with the next title.
    if (Controles->State == TState::Inserir) {
      Controles->btSalvar->click();
      // A new entry is opened only if the save brought the controller back to Consultar. A save
      // that was refused leaves the entry open for correction.
      if (Controles->State == TState::Consultar) Controles->btNovo->click();
    }
  } else if (c == QLatin1String("proc_ds_selo")) {
    if (texto(c).trimmed().isEmpty()) btSeloClick();
  } else if (c == QLatin1String("tit_especie_sigla")) {
    auto* cb = qobject_cast<QComboBox*>(campo(QStringLiteral("tit_especie")));
    const int at = cb ? cb->findText(GetEspecieNome(texto(c))) : -1;
    // Abbreviation and name follow each other in both directions. An abbreviation with no matching
    // entry leaves the chosen name as it is.
    if (at >= 0) cb->setCurrentIndex(at);
  } else if (c == QLatin1String("tit_especie")) {
    setTexto(QStringLiteral("tit_especie_sigla"), GetEspecieSigla(texto(c)));
  }
}

// ------------------------------------------------------------------ install

void InstallDistributionWindows() {
  // Makes the lists, the register window and the electronic dialog known by name; no window is
  // built here, only the functions that create them. The dialog must be registered before
  // DoFFuncoes runs, or the placeholder opens in its place.
  ListCatalog::Register(DistribuicaoListas::Registro());
  ModuleForms::registerWindow(QStringLiteral("TDistribuicao"), [] { return new TDistribuicao(); });
  InstallDistribuicaoEletronica();
}
