/*
 * Shows the receipt books of one status group in a grid and offers below it the actions that fit
 * the selected row. Localizar packs the filter fields into a ProcessosFiltro, loads the answer
 * into tb_ri_00_talao and fills two computed columns row by row. Cursor moves and data changes in
 * that dataset lead to seguirCursor, which shows one frame of paineis according to the row's
 * ultima_ocorrencia. The buttons in the frames act on the current row; those that change a book
 * then search again or drop the row from the list. The dataset is read only except in the short
 * stretches where these methods write to it.
 */
#include "real_estate/talao/RI_00_Talao_00_Processos_Unit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/talao/RI_00_Ocorrencias_Unit.h"
#include "real_estate/talao/TalaoProcessos.h"
#include "real_estate/talao/TalaoRelatorio.h"

namespace {
// The "Dias" cells: a flat bar up to 30 days in the colour of the band, with the number.
class DiasDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant v = index.data(Qt::DisplayRole);
    // A cell without a value goes to the stock painting; converted to a number it would come out
    // as a bar with 0.
    if (!v.isValid() || v.toString().isEmpty()) return QStyledItemDelegate::paint(p, option, index);
    const int dias = v.toInt();
    // The view uses the same painter for other cells too, so the pen set below must not outlive
    // this one.
    p->save();
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    p->fillRect(r, QColor(0xF0F0F0));
    QRect bar = r;
    // The multiplication comes first because this is integer arithmetic: with r 106 pixels wide,
    // 15 days give 106 * 15 / 30 = 53, while 15 / 30 alone would be 0. The clamp keeps 45 days at
    // the full 106 pixels and a negative count at no bar at all.
    bar.setWidth(r.width() * std::clamp(dias, 0, 30) / 30);
    p->fillRect(bar, CorDosDias(dias));
    p->setPen(Qt::black);
    // The number is not clamped, so 45 days fill the bar and still read 45.
    p->drawText(r, Qt::AlignCenter, QString::number(dias));
    p->restore();
  }
};
}  // namespace

// Builds the whole window but runs no search: the list stays empty and the action panels hidden
// until Localizar is called. The status group given in botao is only stored here and takes effect
// as part of the filter of each search.
TRI_00_Talao_00_Processos::TRI_00_Talao_00_Processos(TButtonSelected botao, QWidget* parent)
    : TRI_SubForm(parent), ButtonSelected(botao) {
  setObjectName(QStringLiteral("RI_00_Talao_00_Processos"));
  setWindowTitle(QStringLiteral("Controle de Processos"));
  SetPanelColor(this, Qt::white);
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 10, 0, 0);

  auto* filtros = new QHBoxLayout;
  // Each group box gets its layout here, which the gb...->layout()->addWidget calls below depend
  // on.
  auto group = [this](const QString& title, const QString& name) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(name);
    new QHBoxLayout(g);
    return g;
  };
  QGroupBox* gbLocal = group(QStringLiteral("Local da Busca"), QStringLiteral("gbLocal"));
  cbLocal = new QComboBox(gbLocal);
  cbLocal->setObjectName(QStringLiteral("cbLocal"));
  // These captions are also data: Localizar hands the chosen text to the search as f.local, so
  // rewording one changes what the search receives.
  cbLocal->addItems({QStringLiteral("Solicitação"), QStringLiteral("Protocolo"), QStringLiteral("Atendimento"),
                     QStringLiteral("Cliente")});
  cbLocal->setCurrentText(QStringLiteral("Protocolo"));
  cbLocal->setMinimumWidth(140);
  gbLocal->layout()->addWidget(cbLocal);
  QGroupBox* gbValor = group(QStringLiteral("Valor da Busca"), QStringLiteral("gbValor"));
  edValor = new QLineEdit(gbValor);
  edValor->setObjectName(QStringLiteral("edValor"));
  edValor->setMinimumWidth(220);
  gbValor->layout()->addWidget(edValor);
  QGroupBox* gbDatas = group(QStringLiteral("Data Inicial / Data Final"), QStringLiteral("gbDatas"));
  // The check box does not disable the two dates. They are passed on with every search, and
  // restringirDatas tells whether they are meant to count.
  ckDatas = new QCheckBox(QStringLiteral("Filtrar datas"), gbDatas);
  ckDatas->setObjectName(QStringLiteral("ckDatas"));
  edDataInicial = new QDateEdit(QDate::currentDate(), gbDatas);
  edDataInicial->setObjectName(QStringLiteral("edDataInicial"));
  edDataFinal = new QDateEdit(QDate::currentDate(), gbDatas);
  edDataFinal->setObjectName(QStringLiteral("edDataFinal"));
  gbDatas->layout()->addWidget(ckDatas);
  for (QDateEdit* d : {edDataInicial, edDataFinal}) {
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(115);
    gbDatas->layout()->addWidget(d);
  }
  btLocalizar = new TPanelButton(QStringLiteral("btLocalizar"), QStringLiteral("   Localizar"), 1, this);
  btLocalizar->setFixedSize(120, 34);
  BindHoverHandlers(btLocalizar);
  {
    // The icon is a child widget lying on top of the button and receives the mouse itself. Its
    // click is therefore forwarded to the button's signal, and it gets hover handlers of its own.
    auto* img = new TImage(QStringLiteral("imgLocalizar"), btLocalizar);
    img->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/edit-find.svg"), QSize(18, 18), Qt::white));
    img->setGeometry(8, 8, 18, 18);
    BindHoverHandlers(img);
    connect(img, &TImage::clicked, btLocalizar, &TPanelButton::clicked);
  }
  filtros->addWidget(gbLocal);
  filtros->addWidget(gbValor, 1);
  filtros->addWidget(gbDatas);
  filtros->addWidget(btLocalizar, 0, Qt::AlignBottom);
  body->addLayout(filtros);

  lbRelacao = new QLabel(QStringLiteral("Relação de Solicitações"), this);
  lbRelacao->setObjectName(QStringLiteral("lbRelacao"));
  body->addWidget(lbRelacao);

  tb_ri_00_talao = new TClientDataSet(QStringLiteral("tb_ri_00_talao"), this);
  // Declares one column of the in-memory table. The names must match the ones used by the grid
  // columns and by the fieldByName calls further down.
  auto field = [this](const char* name, FieldType type, const char* format = "") {
    tb_ri_00_talao->addField(QString::fromLatin1(name), type)->DisplayFormat = QString::fromLatin1(format);
  };
  field("id", FieldType::Integer, "000000");
  field("atendimento", FieldType::String);
  field("talao", FieldType::Integer, "000000");
  field("protocoloID", FieldType::Integer);
  field("protocolo", FieldType::Integer, "000000");
  field("protocolo_apres_cpf_cnpj", FieldType::String);
  field("protocolo_apres_nome", FieldType::String);
  field("data", FieldType::Date, "dd/mm/yyyy");
  field("portador_nome", FieldType::String);
  field("portador_telefone", FieldType::String);
  field("portador_email", FieldType::String);
  field("ultima_ocorrencia", FieldType::Integer);
  // This text and calc_dias are worked out in Localizar after each load, from ultima_ocorrencia
  // and data.
  field("calc_situacao", FieldType::String);
  field("calc_dias", FieldType::Integer);
  tb_ri_00_talao->createDataSet();
  // Keeps the list from being edited through the grid. Code that changes rows has to lift this
  // first and put it back afterwards.
  tb_ri_00_talao->setReadOnly(true);

  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(tb_ri_00_talao);
  DBGrid1->setAlternatingRowColors(true);
  DBGrid1->setColumns({
      TColumn{QStringLiteral("calc_situacao"), QStringLiteral("Situação"), 190},
      TColumn{QStringLiteral("data"), QStringLiteral("Protocolado"), 90},
      TColumn{QStringLiteral("calc_dias"), QStringLiteral("Dias"), 110},
      TColumn{QStringLiteral("atendimento"), QStringLiteral("Atendimento"), 110},
      TColumn{QStringLiteral("talao"), QStringLiteral("Talão"), 70},
      TColumn{QStringLiteral("protocolo"), QStringLiteral("Protocolo"), 75},
      TColumn{QStringLiteral("protocolo_apres_cpf_cnpj"), QStringLiteral("CPF/CNPJ"), 140},
      TColumn{QStringLiteral("protocolo_apres_nome"), QStringLiteral("Cliente"), 240},
      TColumn{QStringLiteral("portador_nome"), QStringLiteral("Contato"), 140},
      TColumn{QStringLiteral("portador_telefone"), QStringLiteral("Telefone"), 110},
  });
  // Delegate and stretch go by position in the list above, counted from 0: 2 is calc_dias and 7 is
  // protocolo_apres_nome. Inserting or moving a column means adjusting both numbers.
  DBGrid1->setItemDelegateForColumn(2, new DiasDelegate(DBGrid1));
  DBGrid1->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Stretch);
  body->addWidget(DBGrid1, 1);

  auto* acoes = new QHBoxLayout;
  // Makes one action panel, hidden, and files it in paineis under its key, where seguirCursor
  // finds it. The panels sit side by side in one row, but hidden widgets take no space in a
  // layout, so whichever is shown appears at the left.
  auto painel = [&](PainelAcoes p, const QString& name) {
    auto* f = new QFrame(this);
    f->setObjectName(name);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(0, 6, 0, 0);
    f->hide();
    paineis.insert(p, f);
    acoes->addWidget(f);
    return f;
  };
  QFrame* pn = painel(PainelAcoes::Entrada, QStringLiteral("pnEntrada"));
  connect(acao(pn, QStringLiteral("btEntHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  connect(acao(pn, QStringLiteral("btEntOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  connect(acao(pn, QStringLiteral("btEntAbrir"), QStringLiteral("Abrir")), &QPushButton::clicked, this,
          [this] { Abrir(); });
  connect(acao(pn, QStringLiteral("btEntExtornar"), QStringLiteral("Extornar Talão")), &QPushButton::clicked, this,
          [this] { ExtornarTalao(); });
  pn = painel(PainelAcoes::Analise, QStringLiteral("pnAnalise"));
  connect(acao(pn, QStringLiteral("btAnaOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  acao(pn, QStringLiteral("btAnaAnalise"), QStringLiteral("Análise"))->setEnabled(false);
  connect(acao(pn, QStringLiteral("btAnaHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  pn = painel(PainelAcoes::Editoracao, QStringLiteral("pnEditoracao"));
  connect(acao(pn, QStringLiteral("btEdiOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  connect(acao(pn, QStringLiteral("btEdiLancarAtos"), QStringLiteral("Lançar Atos")), &QPushButton::clicked, this,
          [this] { LancarAtos(); });
  acao(pn, QStringLiteral("btEdiFinalizar"), QStringLiteral("Finalizar"))->setEnabled(false);
  connect(acao(pn, QStringLiteral("btEdiHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  pn = painel(PainelAcoes::Acompanhar, QStringLiteral("pnAcompanhar"));
  connect(acao(pn, QStringLiteral("btAcoOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  connect(acao(pn, QStringLiteral("btAcoHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  pn = painel(PainelAcoes::Livre, QStringLiteral("pnLivre"));
  connect(acao(pn, QStringLiteral("btLivHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  connect(acao(pn, QStringLiteral("btLivOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  acao(pn, QStringLiteral("btLivLancarLivre"), QStringLiteral("Lançar Livre"))->setEnabled(false);
  pn = painel(PainelAcoes::Certidao, QStringLiteral("pnCertidao"));
  connect(acao(pn, QStringLiteral("btCerHistorico"), QStringLiteral("Histórico")), &QPushButton::clicked, this,
          [this] { Historico(); });
  connect(acao(pn, QStringLiteral("btCerOcorrencia"), QStringLiteral("Ocorrência")), &QPushButton::clicked, this,
          [this] { Ocorrencia(); });
  connect(acao(pn, QStringLiteral("btCerEmitir"), QStringLiteral("Emitir Certidão")), &QPushButton::clicked, this,
          [this] { EmitirCertidao(); });
  acoes->addStretch(1);
  body->addLayout(acoes);

  // Localizar lets its exceptions out, unlike the button methods, which guard themselves; that is
  // why its callers here wrap it.
  connect(btLocalizar, &TPanelButton::clicked, this, [this] { guarded([this] { Localizar(); }); });
  // Qt treats the main Return key and the keypad's Enter as two keys, so each needs a shortcut.
  // The context limits them to the time when the focus is in this widget or one of its children.
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    auto* s = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [this] { guarded([this] { Localizar(); }); });
  }
  // The panel depends on the row and also on the state stored in it, so both a cursor move and a
  // data change must recheck it.
  connect(tb_ri_00_talao, &TClientDataSet::currentChanged, this, [this] { seguirCursor(); });
  connect(tb_ri_00_talao, &TClientDataSet::dataChanged, this, [this] { seguirCursor(); });
}

// Buttons are appended to the frame's layout, so the order of the calls is the order on screen
// from left to right. The button is returned for the caller to connect or disable.
QPushButton* TRI_00_Talao_00_Processos::acao(QFrame* painel, const QString& name, const QString& caption) {
  QPushButton* b = MakeKeyButton(name, caption, painel, 32);
  b->setMinimumWidth(120);
  painel->layout()->addWidget(b);
  return b;
}

// Exceptions must not travel out of a slot into Qt's event loop, so they end here. Only those
// derived from std::exception are caught. A return inside the work leaves just the lambda, not the
// method's caller.
void TRI_00_Talao_00_Processos::guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void TRI_00_Talao_00_Processos::Localizar() {
  ProcessosFiltro f;
  f.botao = ButtonSelected;
  f.local = cbLocal->currentText();
  f.valor = edValor->text();
  f.restringirDatas = ckDatas->isChecked();
  f.inicio = edDataInicial->date();
  f.fim = edDataFinal->date();
  // The query comes before any change to the dataset, so when it throws, the previous list is
  // still there.
  const DbResult r = TalaoProcessos::Localizar(DefaultConnection(), f);
  // Read once, so that all rows are counted against the same day even when midnight passes during
  // the loop.
  const QDate hoje = QDate::currentDate();
  tb_ri_00_talao->setReadOnly(false);
  tb_ri_00_talao->disableControls();
  tb_ri_00_talao->loadFromResult(r, false);
  // The loop itself drives the cursor through every row, which is why controls are disabled around
  // it and the cursor is set back to the first row before they are enabled again.
  for (tb_ri_00_talao->first(); !tb_ri_00_talao->eof(); tb_ri_00_talao->next()) {
    tb_ri_00_talao->edit();
    const int estado = tb_ri_00_talao->fieldByName(QStringLiteral("ultima_ocorrencia"))->asInteger();
    // A code without a text leaves the cell empty, as no fallback text is passed. State 4, for
    // example, becomes PENDENTE.
    tb_ri_00_talao->fieldByName(QStringLiteral("calc_situacao"))->setValue(OcorrenciaTipoToStr(estado));
    tb_ri_00_talao->fieldByName(QStringLiteral("calc_dias"))
        ->setValue(DiasDoProcesso(tb_ri_00_talao->fieldByName(QStringLiteral("data"))->asDate(), hoje));
    tb_ri_00_talao->post();
  }
  tb_ri_00_talao->first();
  tb_ri_00_talao->enableControls();
  tb_ri_00_talao->setReadOnly(true);
  // Sets the panel for the first row explicitly, and hides all panels when the search found
  // nothing, without relying on which signals the load sent.
  seguirCursor();
}

QFrame* TRI_00_Talao_00_Processos::painelVisivel() const {
  // isHidden tells whether the frame itself was hidden. isVisible would also be false for the
  // chosen panel as long as the window is not on screen.
  for (QFrame* f : paineis)
    if (!f->isHidden()) return f;
  return nullptr;
}

// Returns 0 for an empty list; the button methods take that as nothing selected.
int TRI_00_Talao_00_Processos::idAtual() const {
  return tb_ri_00_talao->isEmpty() ? 0 : tb_ri_00_talao->fieldByName(QStringLiteral("id"))->asInteger();
}

void TRI_00_Talao_00_Processos::seguirCursor() {
  if (tb_ri_00_talao->isEmpty()) {
    for (QFrame* f : paineis) f->hide();
    return;
  }
  PainelAcoes p;
  // For an unknown state p is never assigned, so the return must come before the loop that reads
  // it. The panel shown for the previous row then remains.
  if (!PainelDoEstado(tb_ri_00_talao->fieldByName(QStringLiteral("ultima_ocorrencia"))->asInteger(), p)) return;
  // One pass shows the matching frame and hides the others: state 6 shows Analise, and moving on
  // to a row in state 3 swaps it for Editoracao.
  for (auto it = paineis.begin(); it != paineis.end(); ++it) it.value()->setHidden(it.key() != p);
}

void TRI_00_Talao_00_Processos::Historico() {
  guarded([this] {
    const int id = idAtual();
    if (id == 0) {
      ShowMessageBox(QStringLiteral("Processo sem histórico"));
      return;
    }
    TRI_00_Ocorrencias::Load(id);
  });
}

void TRI_00_Talao_00_Processos::Ocorrencia() {
  guarded([this] {
    const int id = idAtual();
    // When New returns false the list is left alone and no message appears.
    if (id == 0 || !TRI_00_Ocorrencias::New(id)) return;
    refreshBts();
    // A full search is needed because the new occurrence can put the book into a state outside
    // this window's group. The cursor returns to the first row.
    Localizar();
    ShowMessageBox(QStringLiteral("Operação realizada com sucesso!"));
  });
}

void TRI_00_Talao_00_Processos::Abrir() {
  guarded([this] {
    const int id = idAtual();
    if (id == 0) return;
    // Taken before the row is deleted below, since afterwards the current record is no longer this
    // book.
    const QString talao = tb_ri_00_talao->fieldByName(QStringLiteral("talao"))->asString();
    // Without a true result there is neither a report nor a removal, and the book stays in the
    // list.
    if (!TalaoJanelas::Encaminhar(id)) return;
    TalaoRelatorio::Abrir(TalaoRelatorio::kEntrada, false, {talao});
    // Drops the forwarded book from the list without searching again, so the other rows and the
    // filter stay as they are.
    tb_ri_00_talao->setReadOnly(false);
    tb_ri_00_talao->deleteRecord();
    tb_ri_00_talao->setReadOnly(true);
  });
}

void TRI_00_Talao_00_Processos::LancarAtos() {
  guarded([this] {
    if (tb_ri_00_talao->isEmpty()) return;
    // This window works on the protocol, so it is given protocoloID and not the id of the book
    // that the other actions use.
    TalaoJanelas::LancarAtos(tb_ri_00_talao->fieldByName(QStringLiteral("protocoloID"))->asInteger());
  });
}

void TRI_00_Talao_00_Processos::EmitirCertidao() {
  guarded([this] {
    if (tb_ri_00_talao->isEmpty()) return;
    // The row leaves the list only after a true result; otherwise nothing here changes.
    if (!TalaoJanelas::EmitirCertidao(tb_ri_00_talao->fieldByName(QStringLiteral("atendimento"))->asString())) return;
    tb_ri_00_talao->setReadOnly(false);
    tb_ri_00_talao->deleteRecord();
    tb_ri_00_talao->setReadOnly(true);
    refreshBts();
  });
}

void TRI_00_Talao_00_Processos::ExtornarTalao() {
  guarded([this] {
    const int id = idAtual();
    if (id == 0) return;
    if (!AskYesNo(QStringLiteral("Confirmar extorno de talão. O protocolo correspondente também será extornado.")))
      return;
    // Both refusals return from the lambda after their message, so only Feito reaches the removal
    // of the row and the success message below.
    switch (TalaoProcessos::Extornar(DefaultConnection(), id)) {
      case TalaoProcessos::Extorno::NaoEOUltimo:
        ShowMessageBox(QStringLiteral("Só é possivel extornar o último talão."));
        return;
      case TalaoProcessos::Extorno::NaoEOUltimoProtocolo:
        ShowMessageBox(QStringLiteral("Este talão não corresponde ao último protocolo."));
        return;
      case TalaoProcessos::Extorno::Feito:
        break;
    }
    tb_ri_00_talao->setReadOnly(false);
    tb_ri_00_talao->deleteRecord();
    tb_ri_00_talao->setReadOnly(true);
    refreshBts();
    ShowMessageBox(QStringLiteral("Operação realizada com sucesso."));
  });
}
