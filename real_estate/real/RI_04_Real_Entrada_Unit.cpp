/*
 * Lets the user search properties and choose the ones attached to a receipt book. AplicarFiltro
 * fills the upper grid, Adicionar copies its current row into selecao_, and Apagar marks an entry
 * there as removed. The lower grid is just a picture of selecao_, rebuilt by mostrarSelecao after
 * each of these changes, and Confirmar hands selecao_ itself to RealEntrada for writing. Selecinar
 * is the entry point: it needs Abrir to run before the window is shown, since Abrir loads the
 * book's entries and restores the last search choices. The property buttons go through
 * propriedade, which clears the search results after a save.
 */
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <memory>

#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/real/RI_04_Real_Cadastro_Unit.h"

namespace {
// Section and keys under which the combo handlers write the search field and operator and from
// which Abrir reads them back. The visible text is stored, not the index, so reordering the lists
// does not change a saved choice.
const QString kSecao = QStringLiteral("PARAMS");
const QString kCampo = QStringLiteral("RI_REAL_BUSCA_DEFAULT1");
const QString kOperador = QStringLiteral("RI_REAL_BUSCA_DEFAULT2");

// Gives null when there is no data module or it has no settings object, so each caller tests the
// result. The module keeps ownership of the file.
IniFile* iniDoModulo() { return sist_DModule ? sist_DModule->ConfigIni.get() : nullptr; }

TPanelButton* botao(QWidget* parent, const QString& name, const QString& caption, int tag = 1) {
  auto* b = new TPanelButton(name, caption, tag, parent);
  b->setFixedSize(110, 32);
  BindHoverHandlers(b);
  return b;
}
}  // namespace

// Called afresh at each read or write of the search choices, so a replacement takes effect at
// once. The function may return null, but the pointer itself is called without a test and must
// point to a function.
IniFile* (*TRI_04_Real_Entrada::Configuracao)() = iniDoModulo;

// Builds the widgets and both in-memory datasets, then connects the signals last. No book is
// loaded here; that is left to Abrir.
TRI_04_Real_Entrada::TRI_04_Real_Entrada(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_04_Real_Entrada"));
  SetPanelColor(this, Qt::white);
  setFixedSize(1100, 680);
  QVBoxLayout* outer =
      MakeFramelessDialog(this, QStringLiteral("    Indicador Real do Registro de Imóveis"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(14, 10, 14, 12);
  outer->addLayout(body, 1);

  auto* filtro = new QHBoxLayout;
  cbCampo = new QComboBox(this);
  cbCampo->setObjectName(QStringLiteral("cbCampo"));
  cbCampo->addItems(RealEntrada::Campos());
  cbOperador = new QComboBox(this);
  cbOperador->setObjectName(QStringLiteral("cbOperador"));
  cbOperador->addItems(RealEntrada::Operadores());
  edBusca = new QLineEdit(this);
  edBusca->setObjectName(QStringLiteral("edBusca"));
  ckDerivacoes = new QCheckBox(QStringLiteral("Derivações"), this);
  ckDerivacoes->setObjectName(QStringLiteral("ckDerivacoes"));
  ckHistorico = new QCheckBox(QStringLiteral("Histórico"), this);
  ckHistorico->setObjectName(QStringLiteral("ckHistorico"));
  btAplicarFiltro = botao(this, QStringLiteral("btAplicarFiltro"), QStringLiteral("Aplicar Filtro"));
  filtro->addWidget(cbCampo);
  filtro->addWidget(cbOperador);
  filtro->addWidget(edBusca, 1);
  filtro->addWidget(ckDerivacoes);
  filtro->addWidget(ckHistorico);
  filtro->addWidget(btAplicarFiltro);
  body->addLayout(filtro);

  lbAgrupamento = new QLabel(QStringLiteral("Agrupamento de colunas"), this);
  lbAgrupamento->setObjectName(QStringLiteral("lbAgrupamento"));
  lbAgrupamento->setStyleSheet(QStringLiteral("background: #EEEEEE; color: #777777; padding: 4px;"));
  body->addWidget(lbAgrupamento);

  // AplicarFiltro matches query columns to these fields by name, so a field renamed here stops
  // being filled. Some fields have no grid column but are still needed: id identifies the record
  // for the buttons, and matricula_zona and logradouro_numero feed the texts that Adicionar
  // builds.
  tb_ri_04_real = new TClientDataSet(QStringLiteral("tb_ri_04_real"), this);
  auto campo = [this](const char* n, FieldType t, const char* fmt = nullptr) {
    TDataField* f = tb_ri_04_real->addField(QString::fromLatin1(n), t);
    if (fmt) f->DisplayFormat = QString::fromLatin1(fmt);
  };
  campo("id", FieldType::Integer);
  campo("situacao", FieldType::String);
  campo("anterior", FieldType::Integer, "000000");
  campo("numero", FieldType::Integer, "000000");
  campo("matricula_zona", FieldType::String);
  campo("matricula_numero", FieldType::Integer, "000000");
  campo("logradouro_nome", FieldType::String);
  campo("logradouro_bairro", FieldType::String);
  campo("logradouro_numero", FieldType::String);
  // The two temp_ fields are not copied from the query: AplicarFiltro computes them by splitting
  // logradouro_numero, and the grid shows them as number and letter in place of the raw text.
  campo("temp_numero_i", FieldType::LargeInt);
  campo("temp_numero_a", FieldType::String);
  campo("cad_municipal", FieldType::String);
  campo("cad_cartografia", FieldType::String);
  campo("cad_ccir", FieldType::String);
  campo("cad_nirf", FieldType::String);
  campo("logradouro_testada_m_", FieldType::Float, "0.00,");
  campo("comp_descricao", FieldType::String);
  campo("comp_unidade", FieldType::String);
  campo("pos_logradouro_nome", FieldType::String);
  campo("pos_logradouro_bairro", FieldType::String);
  campo("pos_distancia_m_", FieldType::Float, "0.00,");
  campo("loteamento_nome", FieldType::String);
  campo("loteamento_quadra", FieldType::String);
  campo("loteamento_lote", FieldType::String);
  campo("area_terreno_m2", FieldType::Float, "0.0000,");
  campo("area_construcao_m2", FieldType::Float, "0.0000,");
  campo("cad_localizacao", FieldType::String);
  campo("cad_tipo", FieldType::String);
  campo("cad_tipo_complemento", FieldType::String);
  campo("logradouro_lado", FieldType::String);
  campo("comp_tipo", FieldType::String);
  campo("comp_garagens", FieldType::String);
  campo("pos_sentido", FieldType::String);
  tb_ri_04_real->createDataSet();
  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(tb_ri_04_real);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setAlternatingRowColors(true);
  // Titles go through fromUtf8 because they carry accents; fromLatin1 would break a title such as
  // "Situação". The field names are plain ASCII, where either conversion gives the same text.
  auto col = [](const char* f, const char* t, int w) { return TColumn{QString::fromLatin1(f), QString::fromUtf8(t), w}; };
  DBGrid1->setColumns({col("situacao", "Situação", 80), col("anterior", "Anterior", 65), col("numero", "Indicador", 65),
                       col("matricula_numero", "Matricula", 65), col("logradouro_nome", "Nome [Logradouro]", 180),
                       col("logradouro_bairro", "Bairro [Logradouro]", 120), col("temp_numero_i", "Número", 60),
                       col("temp_numero_a", "Letra", 45), col("cad_municipal", "Cadastro", 80),
                       col("cad_cartografia", "Cartografia", 90), col("cad_ccir", "CCIR", 80), col("cad_nirf", "NIRF", 80),
                       col("logradouro_testada_m_", "Testada", 70), col("comp_descricao", "Descrição [Complemento]", 150),
                       col("comp_unidade", "Unidade", 60), col("pos_logradouro_nome", "Nome [POS. LOGRADOURO]", 150),
                       col("pos_distancia_m_", "Distância", 70), col("loteamento_nome", "loteamento", 120),
                       col("loteamento_quadra", "Quadra", 55), col("loteamento_lote", "Lote", 55),
                       col("area_terreno_m2", "Área Terreno", 90), col("area_construcao_m2", "Área Const.", 90)});
  body->addWidget(DBGrid1, 3);

  auto* botoes = new QHBoxLayout;
  btNovo = botao(this, QStringLiteral("btNovo"), QStringLiteral("Novo"));
  btVisualizar = botao(this, QStringLiteral("btVisualizar"), QStringLiteral("Visualizar"));
  btRelacionar = botao(this, QStringLiteral("btRelacionar"), QStringLiteral("Relacionar"));
  btDesmembrar = botao(this, QStringLiteral("btDesmembrar"), QStringLiteral("Desmembrar"));
  for (TPanelButton* b : {btNovo, btVisualizar, btRelacionar, btDesmembrar}) botoes->addWidget(b);
  botoes->addStretch(1);
  body->addLayout(botoes);

  auto* gbSel = new QGroupBox(QStringLiteral("Imóveis selecionados"), this);
  gbSel->setObjectName(QStringLiteral("gbSelecionados"));
  auto* ls = new QVBoxLayout(gbSel);
  // Display copy of selecao_. Nothing reads values back from it for saving; Apagar uses just its
  // record position, so a change made directly in this dataset would be lost at the next rebuild.
  tbSelecionados = new TClientDataSet(QStringLiteral("tbSelecionados"), this);
  tbSelecionados->addField(QStringLiteral("id"), FieldType::Integer);
  tbSelecionados->addField(QStringLiteral("db_ri_04_real_id"), FieldType::Integer);
  tbSelecionados->addField(QStringLiteral("Indicador"), FieldType::Integer)->DisplayFormat = QStringLiteral("000000");
  tbSelecionados->addField(QStringLiteral("matricula"), FieldType::String);
  tbSelecionados->addField(QStringLiteral("descricao"), FieldType::String);
  tbSelecionados->addField(QStringLiteral("apagar"), FieldType::Boolean);
  tbSelecionados->createDataSet();
  DBGrid2 = new TDBGrid(gbSel);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setDataSet(tbSelecionados);
  // Keeps the grid read-only, since typed changes would reach the display copy and not selecao_.
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->setColumns({col("Indicador", "Indicador", 80), col("matricula", "Matricula", 90),
                       col("descricao", "Descrição", 600)});
  DBGrid2->horizontalHeader()->setStretchLastSection(true);
  // Without this policy Qt does not emit customContextMenuRequested, and the "Apagar" menu would
  // not open.
  DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* apagar = PopupMenu1->addAction(QStringLiteral("Apagar"));
  apagar->setObjectName(QStringLiteral("Apagar1"));
  ls->addWidget(DBGrid2);
  body->addWidget(gbSel, 2);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btConfirmar = botao(this, QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"));
  bar->addWidget(btConfirmar);
  body->addLayout(bar);

  // Connected after the combo was filled, because adding the first items already changes the
  // current index and would overwrite the saved choice. The abrindo_ test does the same job while
  // Abrir restores the choices.
  connect(cbCampo, &QComboBox::currentIndexChanged, this, [this] {
    if (abrindo_) return;
    const QString c = cbCampo->currentText();
    if (IniFile* ini = Configuracao()) ini->writeString(kSecao, kCampo, c);
    // A change of field resets the box: ticked and available for a field that has derivations,
    // unticked and disabled for one that has not. A tick the user removed therefore comes back
    // when another such field is chosen.
    const bool d = RealEntrada::CampoComDerivacoes(c);
    ckDerivacoes->setChecked(d);
    ckDerivacoes->setEnabled(d);
  });
  connect(cbOperador, &QComboBox::currentIndexChanged, this, [this] {
    if (abrindo_) return;
    if (IniFile* ini = Configuracao()) ini->writeString(kSecao, kOperador, cbOperador->currentText());
  });
  // The database work behind these signals can throw, and Qt does not support exceptions leaving a
  // slot, so the calls run inside ShowingExceptions. Confirmar has its own handler instead,
  // because it must also report success or failure.
  connect(btAplicarFiltro, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { AplicarFiltro(); }); });
  connect(edBusca, &QLineEdit::returnPressed, this, [this] { ShowingExceptions([this] { AplicarFiltro(); }); });
  // The clicked index is ignored: Adicionar takes the dataset's current record, so this relies on
  // the grid moving that record along with the clicked row.
  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Adicionar(); });
  // For a scroll area such as this grid the signal gives the position relative to the viewport, so
  // the viewport does the mapping; mapping from the grid itself would shift the menu by the header
  // height.
  connect(DBGrid2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(DBGrid2->viewport()->mapToGlobal(p)); });
  connect(apagar, &QAction::triggered, this, [this] { Apagar(); });
  connect(btNovo, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Novo(); }); });
  connect(btVisualizar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Visualizar(); }); });
  connect(btRelacionar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Relacionar(); }); });
  connect(btDesmembrar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Desmembrar(); }); });
  connect(btConfirmar, &TPanelButton::clicked, this, [this] { Confirmar(); });
}

// Prepares the window for one book and has to run before it is shown. An exception from the
// database goes to the caller, as nothing is caught here.
void TRI_04_Real_Entrada::Abrir(int talao) {
  Talao = talao;
  selecao_ = RealEntrada::Ler(DefaultConnection(), talao);
  mostrarSelecao();
  // Mutes both combo handlers while the indexes are set below; otherwise restoring the choices
  // would write them straight back to the settings file.
  abrindo_ = true;
  IniFile* ini = Configuracao();
  const QString c = ini ? ini->readString(kSecao, kCampo, RealEntrada::CampoPadrao()) : RealEntrada::CampoPadrao();
  const QString o = ini ? ini->readString(kSecao, kOperador, RealEntrada::OperadorPadrao()) : RealEntrada::OperadorPadrao();
  // A saved text that is no longer in the list gives -1, which leaves the combo with no choice.
  // AplicarFiltro then passes an empty text for it.
  cbCampo->setCurrentIndex(cbCampo->findText(c));
  cbOperador->setCurrentIndex(cbOperador->findText(o));
  // The field handler is muted at this point, so the box opens unticked and enabled whichever
  // field was restored. The rule per field applies from the next change of field.
  ckDerivacoes->setChecked(false);
  ckDerivacoes->setEnabled(true);
  abrindo_ = false;
  edBusca->setFocus();
}

// Rebuilds the lower grid from selecao_ and leaves out entries marked apagar, which stay in the
// list so that Confirmar still receives them. visiveis_ records which entry each shown row came
// from: with three entries and the second one marked, it holds 0 and 2. It must be rebuilt
// together with the dataset, or Apagar would mark the wrong entry.
void TRI_04_Real_Entrada::mostrarSelecao() {
  visiveis_.clear();
  tbSelecionados->disableControls();
  tbSelecionados->emptyDataSet();
  for (int i = 0; i < selecao_.size(); ++i) {
    const RealSelecionado& s = selecao_[i];
    if (s.apagar) continue;
    visiveis_ << i;
    tbSelecionados->append();
    // Left unset for an entry without an id of its own, as when it was just added by Adicionar.
    // The property's id is a separate value and goes into db_ri_04_real_id.
    if (s.id > 0) tbSelecionados->fieldByName(QStringLiteral("id"))->setValue(s.id);
    tbSelecionados->fieldByName(QStringLiteral("db_ri_04_real_id"))->setValue(s.db_ri_04_real_id);
    tbSelecionados->fieldByName(QStringLiteral("Indicador"))->setValue(s.indicador);
    tbSelecionados->fieldByName(QStringLiteral("matricula"))->setValue(s.matricula);
    tbSelecionados->fieldByName(QStringLiteral("descricao"))->setValue(s.descricao);
    tbSelecionados->fieldByName(QStringLiteral("apagar"))->setValue(false);
    tbSelecionados->post();
  }
  tbSelecionados->first();
  tbSelecionados->enableControls();
}

// Runs the search and replaces the results. A blank search text is refused here, so an empty box
// does not list the whole register. The text is trimmed for this test alone and passed on as
// typed.
void TRI_04_Real_Entrada::AplicarFiltro() {
  if (edBusca->text().trimmed().isEmpty()) {
    ShowMessageBox(QStringLiteral("Nenhum valor informado."));
    return;
  }
  DbConnection& db = DefaultConnection();
  const std::optional<QString> c =
      RealEntrada::Condicao(db, cbCampo->currentIndex() < 0 ? QString() : cbCampo->currentText(),
                            cbOperador->currentIndex() < 0 ? QString() : cbOperador->currentText(), edBusca->text(),
                            ckDerivacoes->isChecked());
  // No condition could be built from the two choices, so nothing is queried and the earlier
  // results stay in the grid.
  if (!c) {
    ShowMessageBox(QStringLiteral("Escolha o campo e o operador da busca."));
    return;
  }
  const DbResult r = db.query(RealEntrada::BuscaSql(*c));
  // Emptied after the query has returned: if the query throws, the previous results are still
  // there. The controls stay disabled during the fill so the grid does not follow each appended
  // row.
  tb_ri_04_real->disableControls();
  tb_ri_04_real->emptyDataSet();
  for (int row = 0; row < r.rowCount(); ++row) {
    tb_ri_04_real->append();
    for (int col = 0; col < r.columnCount(); ++col) {
      // Query columns without a matching field are skipped, and a database null leaves the field
      // unset instead of storing an empty text or a zero.
      TDataField* f = tb_ri_04_real->findField(r.column(col).name);
      if (f && !r.isNull(row, col)) f->setAsString(r.text(row, col));
    }
    // Takes the street number from the query row, so the search SQL must keep returning a column
    // of that name. The numeric part is optional and is left unset when the text has none, while
    // the letter part is stored in either case.
    const NumeroSeparado n = RealEntrada::SepararNumero(r.text(row, r.columnIndex(u"logradouro_numero")));
    if (n.numero) tb_ri_04_real->fieldByName(QStringLiteral("temp_numero_i"))->setValue(*n.numero);
    tb_ri_04_real->fieldByName(QStringLiteral("temp_numero_a"))->setValue(n.letra);
    tb_ri_04_real->post();
  }
  tb_ri_04_real->first();
  tb_ri_04_real->enableControls();
}

// Id of the current search result, or 0 when there are no results. Zero is also what Novo passes,
// so Visualizar on an empty grid makes the same call as Novo.
int TRI_04_Real_Entrada::resultadoAtual() const {
  return tb_ri_04_real->isEmpty() ? 0 : tb_ri_04_real->fieldByName(QStringLiteral("id"))->asInteger();
}

// Copies the current result into the selection, in memory only until Confirmar. There is no check
// for duplicates: adding the same property twice gives two entries.
void TRI_04_Real_Entrada::Adicionar() {
  if (tb_ri_04_real->isEmpty()) return;
  auto t = [this](const char* n) { return tb_ri_04_real->fieldByName(QString::fromLatin1(n))->asString(); };
  RealSelecionado s;
  s.db_ri_04_real_id = resultadoAtual();
  s.indicador = tb_ri_04_real->fieldByName(QStringLiteral("numero"))->asInteger();
  s.matricula = RealEntrada::Matricula(t("matricula_zona"), t("matricula_numero"));
  s.descricao = RealEntrada::Descricao(t("logradouro_nome"), t("logradouro_numero"), t("logradouro_bairro"));
  selecao_ << s;
  mostrarSelecao();
  // The rebuild leaves the first row current. The new entry was appended and is not marked, so the
  // last row is the one just added.
  tbSelecionados->last();
}

// Marks the current entry instead of taking it out of the list, so the removal is still known when
// Confirmar writes.
void TRI_04_Real_Entrada::Apagar() {
  if (tbSelecionados->isEmpty()) return;
  // recNo counts from 1 and visiveis_ from 0. With entries 0 and 2 shown, the second row has recNo
  // 2, gives linha 1, and so marks selecao_[2].
  const int linha = tbSelecionados->recNo() - 1;
  if (linha < 0 || linha >= visiveis_.size()) return;
  selecao_[visiveis_[linha]].apagar = true;
  mostrarSelecao();
}

// On failure the message is shown, false is returned and the window stays open for another try.
// accept() comes after the write because Selecinar takes the Accepted result to mean the
// attachments were saved.
bool TRI_04_Real_Entrada::Confirmar() {
  try {
    RealEntrada::Confirmar(DefaultConnection(), Talao, selecao_);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return false;
  }
  accept();
  return true;
}

// Opens the property window through one of its static functions. Since id is this function's own
// copy, whatever the operation does to its reference does not reach the caller. After a save the
// results are emptied, as they may no longer match the database, and the user searches again; the
// selected entries keep the texts they were added with.
void TRI_04_Real_Entrada::propriedade(bool (*operacao)(int&), int id) {
  if (!operacao(id)) return;
  tb_ri_04_real->emptyDataSet();
}

void TRI_04_Real_Entrada::Novo() { propriedade(&TRI_04_Real_Cadastro::CRUD, 0); }
void TRI_04_Real_Entrada::Visualizar() { propriedade(&TRI_04_Real_Cadastro::CRUD, resultadoAtual()); }
void TRI_04_Real_Entrada::Relacionar() { propriedade(&TRI_04_Real_Cadastro::RELACIONAR, resultadoAtual()); }
void TRI_04_Real_Entrada::Desmembrar() { propriedade(&TRI_04_Real_Cadastro::DESMEMBRAR, resultadoAtual()); }

// Runs the whole dialog for one book and returns true just for "Confirmar"; closing it another way
// gives false. The window is freed on return and also when Abrir throws, in which case it is not
// shown.
bool TRI_04_Real_Entrada::Selecinar(const int Talao) {
  auto f = std::make_unique<TRI_04_Real_Entrada>();
  f->Abrir(Talao);
  return ShowModalDimmed(f.get()) == QDialog::Accepted;
}
