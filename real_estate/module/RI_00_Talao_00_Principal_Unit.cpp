/*
 * Builds the module window, a bar of status buttons above a body that holds one sub-window, and
 * the dimmed menu laid over it. A click on a status button goes through BotaoClick, which marks
 * the button, swaps the sub-window by CarregarModulo and then runs its Localizar. A TalaoRefresh
 * works in the background and its captions come back to setLegendas by a queued call, so the texts
 * are set in the window's own thread. The constructor stores the window in g_instance, which
 * GetInstance, Instance and the registered factory hand out until the destructor clears it.
 */
#include "real_estate/module/RI_00_Talao_00_Principal_Unit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Novo_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Processos_Unit.h"
#include "real_estate/talao/TalaoRefresh.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

namespace {
TRI_00_Talao_00_Principal* g_instance = nullptr;

// One button of the bar: valor is both its key in botoes and the argument of its BotaoClick, and
// caption is the text shown until a refresh replaces it.
struct Botao {
  TButtonSelected valor;
  const char* name;
  const char16_t* caption;
};
// The array order is the order on the bar from left to right; botoes is a QMap and iterates by
// enum value instead.
const Botao kBotoes[] = {
    {TButtonSelected::Atendimento, "btAtendimento", u"Atendimento"},
    {TButtonSelected::Entrada, "btEntrada", u"Entrada"},
    {TButtonSelected::Certidoes, "btCertidoes", u"Certidões"},
    {TButtonSelected::Analise, "btAnalise", u"Análise"},
    {TButtonSelected::Editoracao, "btEditoracao", u"Editoração"},
    {TButtonSelected::Retidada, "btRetirada", u"p/ Retirada"},
    {TButtonSelected::Pendente, "btPendente", u"Pendente"},
    {TButtonSelected::Outros, "btOutros", u"p/ Outros"},
};
// The counted buttons in the order of the refresh's captions.
const TButtonSelected kContados[] = {TButtonSelected::Entrada,  TButtonSelected::Analise,
                                     TButtonSelected::Editoracao, TButtonSelected::Retidada,
                                     TButtonSelected::Pendente, TButtonSelected::Certidoes};
}  // namespace

TRI_00_Talao_00_Principal::TRI_00_Talao_00_Principal()
    : TModuleForm(QStringLiteral("TRI_00_Talao_00_Principal"), QStringLiteral("RI_00_Talao_00_Principal"),
                  QStringLiteral("Registro de Imóveis"), Qt::white) {
  g_instance = this;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnFrame = new QFrame(this);
  pnFrame->setObjectName(QStringLiteral("pnFrame"));
  SetPanelColor(pnFrame, Qt::white);
  outer->addWidget(pnFrame);
  auto* frame = new QVBoxLayout(pnFrame);
  frame->setContentsMargins(20, 20, 20, 20);
  frame->setSpacing(0);
  pnBotoes = new QFrame(pnFrame);
  pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
  pnBotoes->setFixedHeight(28);
  auto* bar = new QHBoxLayout(pnBotoes);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  btMenu = new TPanelButton(QStringLiteral("btMenu"), QStringLiteral("       Menu"), 1, pnBotoes);
  btMenu->setFixedSize(101, 28);
  BindHoverHandlers(btMenu);
  imgMenu = new TImage(QStringLiteral("imgMenu"), btMenu);
  imgMenu->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/view-list.svg"), QSize(16, 16), Qt::white));
  // The 16 pixel icon is centred in the 28 pixel button: (28 - 16) / 2 = 6. The blanks that begin
  // the caption leave room for it.
  imgMenu->setGeometry(12, 6, 16, 16);
  BindHoverHandlers(imgMenu);
  // The image covers part of the button, so both are wired to the same action.
  connect(imgMenu, &TImage::clicked, this, [this] { MenuClick(); });
  connect(btMenu, &TPanelButton::clicked, this, [this] { MenuClick(); });
  bar->addWidget(btMenu);
  for (const Botao& b : kBotoes) {
    auto* p = new TPanelButton(QString::fromLatin1(b.name), QString::fromUtf16(b.caption), 1, pnBotoes);
    p->setFixedSize(101, 28);
    BindHoverHandlers(p);
    botoes.insert(b.valor, p);
    const TButtonSelected v = b.valor;
    connect(p, &TPanelButton::clicked, this, [this, v] { BotaoClick(v); });
    bar->addWidget(p);
  }
  bar->addStretch(1);
  frame->addWidget(pnBotoes);
  PanelCorpo = new QFrame(pnFrame);
  PanelCorpo->setObjectName(QStringLiteral("PanelCorpo"));
  SetPanelColor(PanelCorpo, Qt::white);
  auto* corpo = new QVBoxLayout(PanelCorpo);
  corpo->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(PanelCorpo, 1);

  // Runs before the refresh exists, while the sub-window made here already holds the RefreshBts
  // callback; RefreshBts tests the pointer for that reason.
  BotaoClick(TButtonSelected::Entrada);

  // The captions come from the refresh's thread; the window sets them on its own.
  QPointer<TRI_00_Talao_00_Principal> self(this);
  // The callback holds a QPointer instead of a bare this, and the queued call tests it again,
  // because the window may be gone by the time the call is run.
  ThreadAtualizaCaptionBotoes = std::make_unique<TalaoRefresh>(DefaultConnection().params(), [self](const QStringList& l) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, l] {
          if (self) self->setLegendas(l);
        },
        Qt::QueuedConnection);
  });
  ThreadAtualizaCaptionBotoes->Start();
}

TRI_00_Talao_00_Principal::~TRI_00_Talao_00_Principal() {
  // No refresh outlives the window, and none hands over captions from here on.
  ThreadAtualizaCaptionBotoes->Stop();
  // The constructor is public, so a later window may have taken the pointer over; only the window
  // it names clears it.
  if (g_instance == this) g_instance = nullptr;
}

TRI_00_Talao_00_Principal* TRI_00_Talao_00_Principal::GetInstance() {
  // The constructor stores itself in g_instance, so the result of new needs no keeping here.
  if (!g_instance) new TRI_00_Talao_00_Principal();
  return g_instance;
}

TRI_00_Talao_00_Principal* TRI_00_Talao_00_Principal::Instance() { return g_instance; }

void TRI_00_Talao_00_Principal::SetButtonSelected(TButtonSelected value) {
  selected_ = value;
  for (auto it = botoes.begin(); it != botoes.end(); ++it) {
    // Tag 2 marks the selected button and 1 the others. HoverMouseLeave follows the tag on each
    // button, so the order of the two calls matters.
    SetTag(it.value(), it.key() == value ? 2 : 1);
    HoverMouseLeave(it.value());
  }
}

// The old sub-window is destroyed at once, not later, so a caller must hold no pointer to it
// across this call, and code of that sub-window must not go on using its members afterwards.
void TRI_00_Talao_00_Principal::CarregarModulo(const std::function<TRI_SubForm*(QWidget*)>& create) {
  delete FormAtual;
  // Cleared before create runs, so that an exception there leaves no pointer to the deleted
  // sub-window.
  FormAtual = nullptr;
  PanelCorpo->setUpdatesEnabled(false);
  FormAtual = create(PanelCorpo);
  FormAtual->RefreshBts = [this] { RefreshBts(); };
  PanelCorpo->layout()->addWidget(FormAtual);
  FormAtual->show();
  FormAtual->setFocus();
  PanelCorpo->setUpdatesEnabled(true);
}

void TRI_00_Talao_00_Principal::BotaoClick(TButtonSelected button) {
  SetButtonSelected(button);
  if (button == TButtonSelected::Atendimento)
    CarregarModulo([](QWidget* p) { return new TRI_00_Talao_00_Novo(p); });
  else
    CarregarModulo([button](QWidget* p) { return new TRI_00_Talao_00_Processos(button, p); });
  // A failed search is reported in a box and the new sub-window stays open. An exception from
  // CarregarModulo is outside this block and reaches the caller.
  try {
    FormAtual->Localizar();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void TRI_00_Talao_00_Principal::RefreshBts() {
  if (ThreadAtualizaCaptionBotoes) ThreadAtualizaCaptionBotoes->RefreshBts();
}

// Reads the refresh without a null test, so it may be called only once the constructor has made
// it.
bool TRI_00_Talao_00_Principal::TaskProcess() const { return ThreadAtualizaCaptionBotoes->TaskProcess(); }

// Puts each caption on the button at the same index of kContados, so legendas[5] goes to Certidoes
// although that button is third among the status buttons. The shorter of the two lists ends the
// loop, and buttons without a caption keep their text; Atendimento and Outros are not in the list.
void TRI_00_Talao_00_Principal::setLegendas(const QStringList& legendas) {
  for (int i = 0; i < legendas.size() && i < int(std::size(kContados)); ++i)
    botoes.value(kContados[i])->setText(legendas[i]);
}

void TRI_00_Talao_00_Principal::MenuClick() {
  setUpdatesEnabled(false);
  auto* menu = new TRI_00_Talao_00_Principal_Menu(this);
  // The menu is in no layout, so it is sized by hand to cover the whole window, and raised above
  // the frame.
  menu->setGeometry(rect());
  menu->show();
  menu->raise();
  // Without the focus the menu would not get the Escape key that closes it.
  menu->setFocus();
  setUpdatesEnabled(true);
}

std::function<void(const QString&)> TRI_00_Talao_00_Principal_Menu::AbrirModuloImpressaoSeam;

TRI_00_Talao_00_Principal_Menu::TRI_00_Talao_00_Principal_Menu(QWidget* host) : QWidget(host) {
  setObjectName(QStringLiteral("RI_00_Talao_00_Principal_Menu"));
  // Each MenuClick makes a new menu, and closing it is what frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  pnColuna = new QFrame(this);
  pnColuna->setObjectName(QStringLiteral("pnColuna"));
  SetPanelColor(pnColuna, Qt::white);
  pnColuna->setFixedWidth(220);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pnColuna);
  // The stretch leaves the rest of the width empty, where the dimmed background shows and a click
  // closes the menu.
  outer->addStretch(1);
  auto* col = new QVBoxLayout(pnColuna);
  col->setContentsMargins(0, 20, 0, 20);
  col->setSpacing(1);
  // Makes one entry, adds it at the end of the column and returns it, so the order of the calls
  // below is the order on the screen.
  auto entry = [&](const QString& name, const QString& caption) {
    auto* b = new TPanelButton(name, caption, 3, pnColuna);
    b->setFixedHeight(40);
    b->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    SetTextColor(b, QColor(0x34474B));
    BindHoverHandlers(b);
    col->addWidget(b);
    return b;
  };
  btRelatorios = entry(QStringLiteral("btRelatorios"), QStringLiteral("       Relatórios"));
  auto* img = new TImage(QStringLiteral("imgRelatorios"), btRelatorios);
  img->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/printer.svg"), QSize(18, 18), QColor(0x34474B)));
  // Centred in the 40 pixel entry: (40 - 18) / 2 = 11.
  img->setGeometry(2, 11, 18, 18);
  BindHoverHandlers(img);
  connect(img, &TImage::clicked, this, [this] { Relatorios(); });
  btProtocolo = entry(QStringLiteral("btProtocolo"), QStringLiteral("       Protocolo"));
  btReal = entry(QStringLiteral("btReal"), QStringLiteral("       Real"));
  btPessoal = entry(QStringLiteral("btPessoal"), QStringLiteral("       Pessoal"));
  btAuxiliar = entry(QStringLiteral("btAuxiliar"), QStringLiteral("       Auxiliar"));
  btDigitalizacao = entry(QStringLiteral("btDigitalizacao"), QStringLiteral("       Digitalização"));
  btCancelar = entry(QStringLiteral("btCancelar"), QStringLiteral("       Cancelar"));
  col->addStretch(1);
  for (TPanelButton* b : {btProtocolo, btReal, btPessoal, btAuxiliar, btDigitalizacao}) b->setEnabled(false);
  connect(btRelatorios, &TPanelButton::clicked, this, [this] { Relatorios(); });
  connect(btCancelar, &TPanelButton::clicked, this, [this] { Fechar(); });
}

void TRI_00_Talao_00_Principal_Menu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Black at alpha 150 of 255 dims the window below by about 59 percent and leaves it visible.
  p.fillRect(rect(), QColor(0, 0, 0, 150));
}

void TRI_00_Talao_00_Principal_Menu::mouseReleaseEvent(QMouseEvent*) { Fechar(); }

void TRI_00_Talao_00_Principal_Menu::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Fechar();
    return;
  }
  // Other keys keep the default handling of QWidget.
  QWidget::keyPressEvent(e);
}

void TRI_00_Talao_00_Principal_Menu::Fechar() { close(); }

void TRI_00_Talao_00_Principal_Menu::Relatorios() {
  // Closing only schedules the deletion, and the lines below use a local and a static, so nothing
  // here depends on the menu after it closes.
  Fechar();
  const QString local = QStringLiteral("RI%");
  if (AbrirModuloImpressaoSeam) AbrirModuloImpressaoSeam(local);
  else AbrirModuloImpressao(local);
}

void InstallRealEstateWindows() {
  // The factory goes through GetInstance, so a repeated request gets the window that exists, and a
  // new one is made after that window was destroyed.
  ModuleForms::registerWindow(QStringLiteral("TRI_00_Talao_00_Principal"),
                              [] { return TRI_00_Talao_00_Principal::GetInstance(); });
}
