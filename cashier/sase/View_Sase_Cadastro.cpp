/*
 * Edits one SASE act in a dialog whose fields come from a single table, fieldDefs. The form's
 * constructor turns the table into labelled controls on a grid and indexes them by field number.
 * Show then stores the act, has Fill copy its values into the controls and hide the columns the
 * act has no property for, and runs the form modally. The save button calls back into Salvar,
 * which walks the same table in the other direction, writes the visible fields into the act and
 * validates it. Resultado carries the outcome back to Show.
 */
#include "cashier/sase/View_Sase_Cadastro.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/controls/GridSystemVCL.h"
#include "core/controls/usComboBox.h"
#include "core/controls/usEdit.h"
#include "core/controls/usEditCurrency.h"
#include "core/controls/usEditInteger.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/usFormTransparent.h"

namespace {
enum class Frame { Edit, Integer, Currency, Combo };
// One entry describes one control. The row is 1-based and the field is the key under which the
// control and its column are found later. For the TipoCobranca and TipoMovimentacao types the
// position in items is the value stored in the act, so those lists must not be reordered.
struct FieldDef {
  int row;
  const char* control;
  Frame frame;
  const char* caption;
  TAtoField field;
  QStringList items;  // combo boxes; Booleans get "NÃO" and "SIM"
};

using A = TAtoField;
// Salvar compares the text with "SIM" and Fill writes these same two words, so all three places
// must change together.
const QStringList kBool = {QStringLiteral("NÃO"), QStringLiteral("SIM")};
// For a field of the TipoMovimentacao type Salvar stores the index in this list, so "DEDUÇÃO" is 0
// and "GRATUITA" is 2. The order has to match the enum.
const QStringList kMov = {QStringLiteral("DEDUÇÃO"), QStringLiteral("DETALHADA"), QStringLiteral("GRATUITA"),
                          QStringLiteral("RESUMIDA"), QStringLiteral("REGISTRO IMÓVEIS")};

// Built once on first use and shared by the constructor, Fill and Salvar, so a new line here adds
// a field to all three. The order of the lines is the order of the columns within a row. A field
// may appear only once, as a second entry would replace the first in the form's hashes.
const QList<FieldDef>& fieldDefs() {
  static const QList<FieldDef> d = {
      {1, "Ato_codigo", Frame::Edit, "Código do Ato", A::af_ato_codigo, {}},
      {1, "Data", Frame::Edit, "Data do Ato", A::af_data, {}},
      {1, "QuantidadeAtos", Frame::Integer, "Qtde", A::af_quantidadeAtos, {}},
      {2, "TipoGeracao", Frame::Combo, "Tipo Geração", A::af_tipoGeracao, {"NORMAL", "COMPLEMENTAR"}},
      {2, "TipoCobranca", Frame::Combo, "Tipo Cobrança", A::af_tipoCobranca,
       {"NORMAL", "LIVRE", "DEDUÇÃO", "GRATUITO", "GRATUITO POR DETERMINACAO JUDICIAL"}},
      {2, "TipoMovimentacao", Frame::Combo, "Tipo Momentação", A::af_tipoMovimentacao, kMov},
      {3, "QuantidadeExtra", Frame::Integer, "Qtde Extra", A::af_quantidadeExtra, {}},
      {3, "ValorDocumento", Frame::Currency, "Valor Documento ", A::af_valorDocumento, {}},
      {4, "SeloPendente", Frame::Combo, "Selo Pendente", A::af_seloPendente, kBool},
      {4, "SerieInicial", Frame::Edit, "Serie Inicial", A::af_serieInicial, {}},
      {4, "SerieFinal", Frame::Edit, "Serie Final", A::af_serieFinal, {}},
      {5, "EmolumentoCobrado", Frame::Currency, "Emolumento Cobrado", A::af_emolumentoCobrado, {}},
      {5, "Valor_emolumento", Frame::Currency, "Emolumento", A::af_valor_emolumento, {}},
      {5, "Valor_fermoju", Frame::Currency, "Fermoju", A::af_valor_fermoju, {}},
      {5, "Valor_ferc", Frame::Currency, "Selo", A::af_valor_ferc, {}},
      {6, "NrLivro", Frame::Integer, "Livro", A::af_nrLivro, {}},
      {6, "NrFolhaInicial", Frame::Integer, "Folha Inicial", A::af_nrFolhaInicial, {}},
      {6, "NrFolhaFinal", Frame::Integer, "Folha Final", A::af_nrFolhaFinal, {}},
      {6, "NrCartaoAutografo", Frame::Integer, "N. Autografo", A::af_nrCartaoAutografo, {}},
      {6, "NrOutorgantes", Frame::Integer, "Outorgantes", A::af_nrOutorgantes, {}},
      {6, "NrRegistroOrdemAverbPren", Frame::Integer, "N. do Reg./Av.", A::af_nrRegistroOrdemAverbPren, {}},
      {6, "NrOrdemRegistroPrenotacao", Frame::Integer, "N. da Prenotação", A::af_nrOrdemRegistroPrenotacao, {}},
      {6, "NrMatriculaInscricao", Frame::Integer, "N. da Mat./Insc.", A::af_nrMatriculaInscricao, {}},
      {6, "NrOrdemDistribuicaoTitulo", Frame::Integer, "N. da Distribuição", A::af_nrOrdemDistribuicaoTitulo, {}},
      {6, "NrOrdemLivroDistribuicao", Frame::Integer, "N. do Livro Dist.", A::af_nrOrdemLivroDistribuicao, {}},
      {6, "NrOrdemLivroApontamento", Frame::Integer, "N. do Livro Apont.", A::af_nrOrdemLivroApontamento, {}},
      {6, "IntimacaoEdital", Frame::Combo, "Intimação por Edital", A::af_intimacaoEdital, kBool},
      {6, "NrOrdemRegistroProtesto", Frame::Integer, "N. de Ordem Protesto", A::af_nrOrdemRegistroProtesto, {}},
      {6, "Justificativa", Frame::Combo, "Justificativa", A::af_justificativa, kMov},
      {6, "QtdBensEnvolvidosNegocio", Frame::Integer, "N. de Bens Envolvidos", A::af_qtdBensEnvolvidosNegocio, {}},
      {6, "QtdNegociosInstrumento", Frame::Integer, "Qtde. de Negorcios", A::af_qtdNegociosInstrumento, {}},
      {6, "AtaNotarial", Frame::Combo, "Ata Notarial", A::af_ataNotarial, kBool},
      {6, "MicrofilmagemOuCopiaRefProtestoDeTitulo", Frame::Combo, "Microfilme ou Cópia",
       A::af_microfilmagemOuCopiaRefProtestoDeTitulo, kBool},
      {6, "DiligenciaEmIntimacaoProtestoDeTitulo", Frame::Combo, "Diligência de Protesto",
       A::af_diligenciaEmIntimacaoProtestoDeTitulo, kBool},
      {6, "DutEletronico", Frame::Combo, "DUT Eletrônico", A::af_dutEletronico, kBool},
      {6, "Apostilamento", Frame::Combo, "Apostilamento", A::af_apostilamento, kBool},
      {6, "RegistroAtoSemValorEconomico", Frame::Combo, "Reg. Sem Valor", A::af_registroAtoSemValorEconomico, kBool},
      {6, "SegundaViaRegistroCRC", Frame::Combo, "2a Via CRC", A::af_segundaViaRegistroCRC, kBool},
      {6, "CustasPostergadasQuitacaoPeloDevedor", Frame::Combo, "C. Postergada - Dev.",
       A::af_custasPostergadasQuitacaoPeloDevedor, kBool},
      {6, "CertidaoNegativa", Frame::Combo, "Certidão Negativa", A::af_certidaoNegativa, kBool},
      {6, "CustasPostergadasEntradaTitulo", Frame::Combo, "C. Postergada - Ent.", A::af_custasPostergadasEntradaTitulo,
       kBool},
      {6, "Divorcio", Frame::Combo, "Divórcio", A::af_divorcio, kBool},
      {6, "Inventario", Frame::Combo, "Inventário", A::af_inventario, kBool},
      {6, "RegistroQuadraLoteamento", Frame::Combo, "Loteamento", A::af_registroQuadraLoteamento, kBool},
      {6, "QtdQuadra", Frame::Integer, "Qtde. de Quadra", A::af_qtdQuadra, {}},
      {6, "EscrituraInventarioComConteudoFinanceiro", Frame::Combo, "Inventário C/ Valor",
       A::af_escrituraInventarioComConteudoFinanceiro, kBool},
      {6, "EscrituraDivorcioComConteudoFinanceiro", Frame::Combo, "Divórcio C/ Valor",
       A::af_escrituraDivorcioComConteudoFinanceiro, kBool},
      {6, "AverbacaoSemValorEconomico", Frame::Combo, "Averb. Sem Valor", A::af_averbacaoSemValorEconomico, kBool},
      {6, "TipoIndicador", Frame::Combo, "Tipo Indicador", A::af_tipoIndicador, {"PESSOAL", "REAL"}},
      {6, "ReconhecimentoFirmaPorAutenticidade", Frame::Combo, "Rec. Por Autenticidade",
       A::af_reconhecimentoFirmaPorAutenticidade, kBool},
  };
  return d;
}

TsLabelledFrame* makeFrame(const FieldDef& d, QWidget* parent) {
  TsLabelledFrame* f = nullptr;
  switch (d.frame) {
    case Frame::Edit: {
      auto* e = new TsEdit(parent);
      // The mask supplies the slashes that Salvar expects when it parses the text as dd/MM/yyyy.
      if (d.field == A::af_data) e->setEditMask(QStringLiteral("99/99/9999;1;_"));
      f = e;
      break;
    }
    case Frame::Integer: f = new TsEditInteger(parent); break;
    case Frame::Currency: f = new TsEditCurrency(parent); break;
    case Frame::Combo: {
      auto* c = new TsComboBox(parent);
      c->edValue->addItems(d.items);
      f = c;
      break;
    }
  }
  f->setObjectName(QString::fromLatin1(d.control));
  // Captions hold accented letters and need UTF-8 decoding, whereas the control names are plain
  // ASCII.
  f->lbTitle->setText(QString::fromUtf8(d.caption));
  return f;
}

// Surrounding blanks are accepted, but an empty field or text such as "12a" throws. The message
// quotes the text as typed, and the save button's handler shows it while the dialog stays open.
int readInteger(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return v;
}
}  // namespace

// Builds the complete set of controls once, whatever the act will be; Fill decides later which of
// them are seen. The owner pointer is only stored here, because TSaseCadastro is still under
// construction when it creates the form.
TfrmSaseCadastro::TfrmSaseCadastro(TSaseCadastro* owner) : QDialog(nullptr), owner_(owner) {
  setObjectName(QStringLiteral("frmSaseCadastro"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(475, 700);
  SetPanelColor(this, Qt::white);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  lbAtendimento = new QLabel(this);
  lbAtendimento->setObjectName(QStringLiteral("lbAtendimento"));
  lbAtendimento->setContentsMargins(10, 8, 10, 8);
  QFont bold = lbAtendimento->font();
  bold.setBold(true);
  lbAtendimento->setFont(bold);
  root->addWidget(lbAtendimento);
  GSVCLContainer1 = new TGSVCLContainer(this);
  GSVCLContainer1->setObjectName(QStringLiteral("GSVCLContainer1"));
  root->addWidget(GSVCLContainer1, 1);
  // The rows must exist before the columns, which pick their parent with Rows[d.row - 1]. An entry
  // for a seventh row would need this limit raised too.
  for (int r = 1; r <= 6; ++r) {
    auto* row = new TGSVCLRow(GSVCLContainer1->content());
    row->setObjectName(QStringLiteral("GSVCLRow%1").arg(r));
    row->SetAutoHeight(true);
    GSVCLContainer1->addRow(row);
    Rows << row;
  }
  for (const FieldDef& d : fieldDefs()) {
    auto* col = new TGSVCLCol(Rows[d.row - 1]);
    const QString name = QString::fromLatin1(d.control);
    // One column name starts with a capital "Col", while the rest follow the pattern "colData".
    // Object names are case-sensitive, so a lookup by name has to respect the difference.
    col->setObjectName(d.field == A::af_nrCartaoAutografo ? QStringLiteral("ColNrCartaoAutografo")
                                                          : QStringLiteral("col") + name);
    // Three fields a row in the narrow form, four rows of six on wide screens.
    for (TScreenType t : {TScreenType::ScreenExtraSmall, TScreenType::ScreenSmall, TScreenType::ScreenMedium,
                          TScreenType::ScreenLarge, TScreenType::ScreenExtraLarge})
      col->SetColumn(t, d.row == 3 || d.row == 4 ? 4 : (d.row == 5 ? 6 : 4));
    col->setSideMargins(4, 4);
    auto* lay = new QVBoxLayout(col);
    lay->setContentsMargins(0, 0, 0, 0);
    TsLabelledFrame* f = makeFrame(d, col);
    lay->addWidget(f);
    col->setMinimumHeight(56);
    col->resize(150, 56);
    // Fill and Salvar reach the controls only through these two hashes, so both must receive an
    // entry for each line of the table.
    Fields.insert(int(d.field), f);
    Columns.insert(int(d.field), col);
  }
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(10, 8, 10, 8);
  Button1 = new QPushButton(QStringLiteral("Salvar"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2 = new QPushButton(QStringLiteral("Cancelar"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  bottom->addStretch(1);
  bottom->addWidget(Button1);
  bottom->addWidget(Button2);
  root->addLayout(bottom);
  connect(Button1, &QPushButton::clicked, this, [this] {
    try {
      // A false result means the validation failed: the dialog stays open and Resultado stays
      // false, so the user can correct the fields and try again.
      if (owner_->Salvar()) {
        Resultado = true;
        accept();
      }
    } catch (const std::exception& e) {
      UiHooks::showException(e);
    }
  });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Docks the form at the right edge over the full height of the work area. With an area 1920 wide
// starting at 0 and a form 475 wide, the left edge is 1445. Left plus width is used because
// QRect::right() is one less than that sum.
TSaseCadastro::TSaseCadastro() : FForm(new TfrmSaseCadastro(this)) {
  const QRect area = DimmedModal::workArea();
  FForm->setGeometry(area.left() + area.width() - FForm->width(), area.top(), FForm->width(), area.height());
}

// The form is created without a parent widget, so Qt does not delete it and this class has to.
TSaseCadastro::~TSaseCadastro() { delete FForm; }

// Each call makes a new editor with its own form, despite the name; the form lives as long as the
// returned pointer is held.
ISaseCadastroPtr TSaseCadastro::GetInstance() { return std::make_shared<TSaseCadastro>(); }

// Copies the act into the controls, with the conversion chosen by the field's type rather than by
// the kind of control. The texts written here must be ones Salvar can read back.
void TSaseCadastro::Fill() {
  for (const FieldDef& d : fieldDefs()) {
    const int f = int(d.field);
    // Fields numbered below kAtoBaseFieldCount are shown for any act; the others only when this
    // act has the property. A hidden control is not refreshed and may hold an older text, which
    // does no harm because Salvar skips hidden columns.
    const bool visible = f < kAtoBaseFieldCount || FAto->hasProperty(d.field);
    FForm->Columns[f]->setVisible(visible);
    if (!visible) continue;
    TsLabelledFrame* w = FForm->Fields[f];
    const TAtoFieldInfo& info = AtoFieldInfo(d.field);
    switch (info.type) {
      case TAtoType::Text: w->SetValue(FAto->GetText(d.field)); break;
      // An invalid QDate turns into an empty text, which Salvar refuses until a date is typed.
      case TAtoType::Date: w->SetValue(FAto->GetDate(d.field).toString(QStringLiteral("dd/MM/yyyy"))); break;
      case TAtoType::Integer: w->SetValue(QString::number(FAto->GetInteger(d.field))); break;
      case TAtoType::Money: w->SetValue(FormatMoney(FAto->GetMoney(d.field))); break;
      case TAtoType::Boolean: w->SetValue(FAto->GetBoolean(d.field) ? QStringLiteral("SIM") : QStringLiteral("NÃO")); break;
      case TAtoType::TipoGeracao: w->SetValue(TtipoGeracaoString::Create(FAto->GetEnum(d.field)).Display); break;
      case TAtoType::TipoCobranca: w->SetValue(TtipoCobrancaString::Create(FAto->GetEnum(d.field)).Display); break;
      case TAtoType::TipoMovimentacao: w->SetValue(TtipoMovimentacaoString::Create(FAto->GetEnum(d.field)).Display); break;
      case TAtoType::TipoIndicador: w->SetValue(TTipoIndicadorString::Create(FAto->GetEnum(d.field)).Value); break;
    }
  }
  FForm->lbAtendimento->setText(FAto->GetText(A::af_talao));
  // Hidden columns give their room back.
  for (TGSVCLRow* r : FForm->Rows) r->Relayout();
}

// The form may be shown more than once, so Resultado is cleared before each run; otherwise a
// cancel after an earlier save would report a change. The result is read before the form is handed
// to FormDelete.
void TSaseCadastro::Show(IModelSaseAtoPtr& Ato, bool& Change) {
  FAto = Ato;
  Fill();
  FForm->Resultado = false;
  TsFormTransparente::GetInstance()->FormShowModal(FForm);
  Change = FForm->Resultado;
  TsFormTransparente::GetInstance()->FormDelete(FForm);
}

// For callers that do not need to know whether the act was saved.
void TSaseCadastro::Show(IModelSaseAtoPtr& Ato) {
  bool change = false;
  Show(Ato, change);
}

// The reverse of Fill: reads each visible control, converts it by the field's type and stores it
// in the act. Validation comes last, since it has to see the new values, and its result decides
// whether the dialog closes. Text that is no integer or date throws before validation is reached.
bool TSaseCadastro::Salvar() {
  for (const FieldDef& d : fieldDefs()) {
    const int f = int(d.field);
    // isHidden() reflects the setVisible call made in Fill. isVisible() would also be false
    // whenever the form itself is not on screen, and then all fields would be skipped.
    if (FForm->Columns[f]->isHidden()) continue;
    const QString text = FForm->Fields[f]->Value();
    switch (AtoFieldInfo(d.field).type) {
      case TAtoType::Text: FAto->SetText(d.field, text); break;
      case TAtoType::Date: {
        // Checks the calendar as well as the format, so "31/02/2024" is refused just like an
        // incomplete date.
        const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!date.isValid()) throw Exception(QStringLiteral("'%1' is not a valid date").arg(text));
        FAto->SetDate(d.field, date);
        break;
      }
      case TAtoType::Integer: FAto->SetInteger(d.field, readInteger(text)); break;
      // Amounts are rounded to four decimals, so 12.34567 becomes 12.3457. When the conversion
      // yields no value, zero is stored instead of an error being raised.
      case TAtoType::Money: FAto->SetMoney(d.field, Money::fromDoubleRounded(ParseCurrency(text), 4).value_or(Money())); break;
      case TAtoType::Boolean: FAto->SetBoolean(d.field, text == QLatin1String("SIM")); break;
      case TAtoType::TipoGeracao:
        // Any text other than "COMPLEMENTAR" counts as normal, so this field cannot fail.
        FAto->SetEnum(d.field, text == QLatin1String("COMPLEMENTAR") ? tgCOMPLEMENTAR : tgNORMAL);
        break;
      case TAtoType::TipoCobranca:
      case TAtoType::TipoMovimentacao: {
        // The position in the table's list is the stored value: "LIVRE" is second in the charge
        // types and gives 1. A text outside the list gives -1 and leaves the act's value as it
        // was.
        const int i = d.items.indexOf(text);
        if (i >= 0) FAto->SetEnum(d.field, i);
        break;
      }
      // Two-way choice like the generation type: whatever is not "PESSOAL" is stored as REAL.
      case TAtoType::TipoIndicador: FAto->SetEnum(d.field, text == QLatin1String("PESSOAL") ? PESSOAL : REAL); break;
    }
  }
  return FAto->Validate(false);
}
