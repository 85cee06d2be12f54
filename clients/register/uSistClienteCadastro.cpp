/*
 * Shows one stored version of a client in a modal dialog and lets the user edit it. Carregar reads
 * the version rows into tabela_ and copies the one asked for into dados_, from which Atualizar
 * fills the widgets. Typing writes back into dados_ through the change handlers, while the pickers
 * and the filiation menu alter dados_ and then repaint. btSalvarClick hands dados_ to Save, keeps
 * the returned id in FId and closes with mrOk, after which CRUD passes that id on. FUpdate is up
 * while the program itself loads or fills the form, so that those changes aren't taken for the
 * user's.
 */
#include "clients/register/uSistClienteCadastro.h"

#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"
#include "clients/pickers/uSistClienteCadastroCodigo.h"
#include "clients/pickers/uSistClienteCadastroFiliacao.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
const QColor kFundo(0xF2F2F2);

// Forces the case of the text as it is entered. It rejects nothing: the input is rewritten in
// place and reported Acceptable, and the line edit then takes over the rewritten text.
class CaseValidator : public QValidator {
public:
    CaseValidator(bool upper, QObject* parent) : QValidator(parent), upper_(upper) {}
    State validate(QString& input, int&) const override
    {
        input = upper_ ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool upper_;
};

// A display label that opens its picker when clicked.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& name, const QString& hint, QWidget* parent) : QLabel(parent)
    {
        setObjectName(name);
        setToolTip(hint);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(24);
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWordWrap(true);
        SetPanelColor(this, Qt::white);
    }
    // A plain callback, because the class has no Q_OBJECT and so can't declare a signal. It is
    // empty until the form's constructor assigns it.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the label does nothing, so the user can drag off it to change their
        // mind. Disabling PnDados disables the label too, which keeps the pickers shut in view
        // mode.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick &&
            isEnabled())
            onClick();
    }
};

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    SetTextColor(l, Qt::black);
    return l;
}

// Sets two roles because line edits normally fill with Base and a closed combo box with Button;
// one call then serves both kinds of widget.
void setBase(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}
}  // namespace

// Builds the texts from the data alone and touches no widget. Without an address or a telephone,
// the matching text stays empty.
TSistClienteCadastroTextos SistClienteCadastroTextos(const TSistClienteDados& d, bool masculino)
{
    TSistClienteCadastroTextos t;
    // The code is padded with zeros to four digits, so 76 is shown as "0076 - " and the name. The
    // number is put in before the name, so a % sign in the name can't be taken for a placeholder.
    t.nacionalidade = u"%1 - %2"_s.arg(d.nacionalidade, 4, 10, QLatin1Char('0'))
                          .arg(masculino ? TSistClienteCadastroNacionalidade::GetMasculino(d.nacionalidade)
                                         : TSistClienteCadastroNacionalidade::GetFeminino(d.nacionalidade));
    t.estadoCivil = u"%1 - %2"_s.arg(d.estadoCivil).arg(
        masculino ? TSistClienteCadastroEstadoCivil::GetMasculino(d.estadoCivil)
                  : TSistClienteCadastroEstadoCivil::GetFeminino(d.estadoCivil));
    t.profissao = u"%1 - %2"_s.arg(d.profissao).arg(
        masculino ? TSistClienteCadastroProfissao::GetMasculino(d.profissao)
                  : TSistClienteCadastroProfissao::GetFeminino(d.profissao));
    if (d.endereco) {
        const TEndereco& e = *d.endereco;
        t.endereco = e.logradouro;
        // Without a number the comma is left out too, so the first line is just the street.
        if (!e.numero.isEmpty())
            t.endereco += u", "_s + e.numero;
        // Street "RUA A", number "10", district "CENTRO" and a city X in state PI give "RUA A,
        // 10\rCENTRO\rX - PI". Atualizar turns the \r into line feeds for the label.
        t.endereco += u'\r' + e.bairro + u'\r' + TCidadeHelper::GetNome(e.cidade) + u" - "_s +
                      TCidadeHelper::GetUF(e.cidade);
    }
    if (d.telefone)
        t.telefone = d.telefone->area + u" - "_s + d.telefone->numero.trimmed();
    return t;
}

// Builds and connects the widgets but loads no client; Carregar has to run before the form has
// anything to show.
TSistClienteCadastro::TSistClienteCadastro(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"SistClienteCadastro"_s);
    setWindowTitle(u"Cadastro de Cliente"_s);
    QFont f(u"Tahoma"_s);
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(760, 600);
    SetPanelColor(this, kFundo);

    QVBoxLayout* root = MakeFramelessDialog(this, u"    Cadastro de Cliente"_s, &btClose,
                                            {.closeName = u"btClose"_s, .onClose = [this] { btCloseClick(); },
                                             .titlePanel = &PnTitulo});

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);
    root->addWidget(PageControl, 1);

    // Identification.
    auto* tabId = new QWidget;
    tabId->setObjectName(u"tsIdentificacao"_s);
    PageControl->addTab(tabId, u"Identificação do Cliente"_s);
    auto* tabLay = new QVBoxLayout(tabId);
    tabLay->setContentsMargins(0, 0, 0, 0);
    // The enabled state of this frame is the form's edit mode, and EditMode reads it back. Code
    // that disables the frame for another reason would also end edit mode. The history tab lies
    // outside it and stays usable in view mode.
    PnDados = new QFrame(tabId);
    PnDados->setObjectName(u"PnDados"_s);
    SetPanelColor(PnDados, kFundo);
    {
        // In view mode the data stay readable.
        QPalette p = PnDados->palette();
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor(0x202020));
        PnDados->setPalette(p);
    }
    tabLay->addWidget(PnDados);
    auto* g = new QGridLayout(PnDados);
    g->setContentsMargins(20, 12, 20, 12);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(3);

    edCpfCnpj = new QLineEdit(PnDados);
    edCpfCnpj->setObjectName(u"edCpfCnpj"_s);
    // 18 characters is the length of a punctuated CNPJ, 00.000.000/0000-00.
    edCpfCnpj->setMaxLength(18);
    edCpfCnpj->setValidator(new CaseValidator(true, edCpfCnpj));
    edNomeCompleto = new QLineEdit(PnDados);
    edNomeCompleto->setObjectName(u"edNomeCompleto"_s);
    edNomeCompleto->setMaxLength(200);
    edNomeCompleto->setValidator(new CaseValidator(true, edNomeCompleto));
    edGenero = new QComboBox(PnDados);
    edGenero->setObjectName(u"edGenero"_s);
    // The masculine item must stay first, since Atualizar compares the index with 0 to choose the
    // wording.
    edGenero->addItems({u"MASCULINO"_s, u"FEMENINO"_s});
    // Adding items to an empty combo box selects the first one, so the selection is cleared to
    // avoid showing a gender nobody chose.
    edGenero->setCurrentIndex(-1);
    lbNacionalidade = new ClickLabel(u"lbNacionalidade"_s, u"(click para informar a nacionalidade)"_s, PnDados);
    lbEstadoCivil = new ClickLabel(u"lbEstadoCivil"_s, u"(click para informar o estado civil)"_s, PnDados);
    lbProfissao = new ClickLabel(u"lbProfissao"_s, u"(click para informar a profissão)"_s, PnDados);
    lbEndereco = new ClickLabel(u"lbEndereco"_s, u"(click para informar o endereço)"_s, PnDados);
    lbEndereco->setMinimumHeight(60);
    lbTelefone = new ClickLabel(u"lbTelefone"_s, QString(), PnDados);
    edEmail = new QLineEdit(PnDados);
    edEmail->setObjectName(u"edEmail"_s);
    edEmail->setMaxLength(200);
    edEmail->setValidator(new CaseValidator(false, edEmail));
    lbFiliacao = new QListWidget(PnDados);
    lbFiliacao->setObjectName(u"lbFiliacao"_s);
    lbFiliacao->setToolTip(u"(click com o botão direito para acessar as opções)"_s);
    lbFiliacao->setContextMenuPolicy(Qt::CustomContextMenu);
    lbFiliacao->setMinimumHeight(56);

    int row = 0;
    // Puts a caption in the current row and its widget in the row below, which is why row advances
    // by 2 between groups. row is captured by reference, so each call sees its latest value.
    const auto put = [&](const QString& text, QWidget* w, int col, int span = 1) {
        g->addWidget(caption(text, PnDados), row, col, 1, span);
        g->addWidget(w, row + 1, col, 1, span);
    };
    put(u"CPF/CNPJ"_s, edCpfCnpj, 0);
    put(u"Nome Completo"_s, edNomeCompleto, 1, 2);
    row += 2;
    put(u"Gênero"_s, edGenero, 0);
    put(u"Nacionalidade"_s, lbNacionalidade, 1);
    put(u"Estado Civil"_s, lbEstadoCivil, 2);
    row += 2;
    put(u"Profissão"_s, lbProfissao, 0, 2);
    put(u"Telefone"_s, lbTelefone, 2);
    row += 2;
    put(u"Endereço"_s, lbEndereco, 0, 3);
    row += 2;
    put(u"E-Mail"_s, edEmail, 0, 3);
    row += 2;
    put(u"Filiação"_s, lbFiliacao, 0, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnMinimumWidth(0, 200);
    // row is 10 by now: the filiation list fills rows 10 and 11, and the empty row 12 takes the
    // spare height so that the fields stay together at the top.
    g->setRowStretch(row + 2, 1);

    pmFiliacao = new QMenu(this);
    pmFiliacao->setObjectName(u"pmFiliacao"_s);
    miAdicionar = pmFiliacao->addAction(u"Adicionar"_s);
    miAlterar = pmFiliacao->addAction(u"Alterar"_s);
    miApagar = pmFiliacao->addAction(u"Apagar"_s);
    pmFiliacao->addSeparator();
    // Has no handler connected; choosing it just closes the menu.
    miCancelar = pmFiliacao->addAction(u"Cancelar"_s);
    miAdicionar->setObjectName(u"miAdicionar"_s);
    miAlterar->setObjectName(u"miAlterar"_s);
    miApagar->setObjectName(u"miApagar"_s);
    miCancelar->setObjectName(u"miCancelar"_s);

    // History.
    auto* tabHist = new QWidget;
    tabHist->setObjectName(u"tsHistorico"_s);
    PageControl->addTab(tabHist, u"Histórico"_s);
    auto* hl = new QVBoxLayout(tabHist);
    gridHistorico = new QTableWidget(0, 1, tabHist);
    gridHistorico->setObjectName(u"gridHistorico"_s);
    gridHistorico->setHorizontalHeaderLabels({u"Alterações"_s});
    gridHistorico->horizontalHeader()->setStretchLastSection(true);
    gridHistorico->verticalHeader()->hide();
    gridHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    hl->addWidget(gridHistorico);

    // Buttons.
    auto* pnBotoes = new QFrame(this);
    pnBotoes->setObjectName(u"PnBotoes"_s);
    SetPanelColor(pnBotoes, kFundo);
    auto* bl = new QHBoxLayout(pnBotoes);
    bl->setContentsMargins(20, 10, 20, 12);
    bl->setSpacing(19);
    bl->addStretch();
    btFechar = new TPanelButton(u"btFechar"_s, u"Fechar"_s, 2, pnBotoes);
    btEditar = new TPanelButton(u"btEditar"_s, u"Editar"_s, 1, pnBotoes);
    btCancelar = new TPanelButton(u"btCancelar"_s, u"Cancelar"_s, 2, pnBotoes);
    btSalvar = new TPanelButton(u"btSalvar"_s, u"Salvar"_s, 1, pnBotoes);
    // SetEditMode shows two of these four at a time. Hidden widgets take no room in the layout, so
    // both pairs appear at the same place on the right.
    for (TPanelButton* b : {btFechar, btEditar, btCancelar, btSalvar}) {
        b->setFixedSize(120, 29);
        bl->addWidget(b);
    }
    root->addWidget(pnBotoes);

    // The edits turn white while they have the focus.
    for (QWidget* w : {static_cast<QWidget*>(edCpfCnpj), static_cast<QWidget*>(edNomeCompleto),
                       static_cast<QWidget*>(edGenero), static_cast<QWidget*>(edEmail)}) {
        // The resting colour is set here because eventFilter repaints a field only when its focus
        // changes.
        setBase(w, kFundo);
        w->installEventFilter(this);
    }

    connect(btEditar, &TPanelButton::clicked, this, &TSistClienteCadastro::btEditarClick);
    connect(btSalvar, &TPanelButton::clicked, this, &TSistClienteCadastro::btSalvarClick);
    connect(btFechar, &TPanelButton::clicked, this, &TSistClienteCadastro::btCloseClick);
    // Cancelling closes the whole form instead of returning to view mode, so changes not yet saved
    // go with it.
    connect(btCancelar, &TPanelButton::clicked, this, &TSistClienteCadastro::btCloseClick);
    // The header declares these as QLabel because ClickLabel is local to this source file. The
    // casts hold as long as the constructor creates them as ClickLabel.
    static_cast<ClickLabel*>(lbNacionalidade)->onClick = [this] { NacionalidadeClick(); };
    static_cast<ClickLabel*>(lbEstadoCivil)->onClick = [this] { EstadoCivilClick(); };
    static_cast<ClickLabel*>(lbProfissao)->onClick = [this] { ProfissaoClick(); };
    static_cast<ClickLabel*>(lbEndereco)->onClick = [this] { EnderecoClick(); };
    static_cast<ClickLabel*>(lbTelefone)->onClick = [this] { TelefoneClick(); };
    // For a scroll area such as this list, Qt reports the position in viewport coordinates, so it
    // is the viewport that must map it to the screen.
    connect(lbFiliacao, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmFiliacao->popup(lbFiliacao->viewport()->mapToGlobal(p)); });
    connect(miAdicionar, &QAction::triggered, this, &TSistClienteCadastro::AdicionarClick);
    connect(miAlterar, &QAction::triggered, this, &TSistClienteCadastro::AlterarClick);
    connect(miApagar, &QAction::triggered, this, &TSistClienteCadastro::ApagarClick);

    connect(edCpfCnpj, &QLineEdit::textChanged, this, &TSistClienteCadastro::CpfCnpjChange);
    // textChanged also fires on setText, so without the FUpdate test filling the form would write
    // back into dados_.
    connect(edNomeCompleto, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!FUpdate)
            dados_.nomeCompleto = t;
    });
    connect(edEmail, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!FUpdate)
            dados_.email = t;
    });
    connect(edGenero, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (FUpdate)
            return;
        dados_.genero = t;
        // The nationality, marital status and profession have a masculine and a feminine wording,
        // so a new gender needs a full repaint.
        Atualizar();
    });
    SetEditMode(false);
}

// Formats the number while it is being typed. If FormatCpfCnpj returns something different, that
// text is set, textChanged calls this method again, and the second pass stores it. This ends only
// because formatting an already formatted number must give the same text or an empty one.
void TSistClienteCadastro::CpfCnpjChange(const QString& text)
{
    if (FUpdate)
        return;
    const QString formatted = FormatCpfCnpj(text);
    if (!formatted.isEmpty() && formatted != text) {
        // Re-entered through textChanged with the formatted text.
        edCpfCnpj->setText(formatted);
        return;
    }
    // Reached with formatted text, or with text for which FormatCpfCnpj returned nothing. A
    // half-typed number is therefore stored as it stands.
    dados_.cpfCnpj = text;
}

bool TSistClienteCadastro::EditMode() const
{
    return PnDados->isEnabled();
}

void TSistClienteCadastro::SetEditMode(bool edit)
{
    // Must come before setFocus below, because a disabled widget can't take the focus.
    PnDados->setEnabled(edit);
    btEditar->setVisible(!edit);
    btFechar->setVisible(!edit);
    btSalvar->setVisible(edit);
    btCancelar->setVisible(edit);
    if (edit)
        edCpfCnpj->setFocus();
}

// Loads the rows first and changes FId and the grid only once that has succeeded, so a failed load
// leaves the previous id and rows in place.
void TSistClienteCadastro::Carregar(qint32 Id)
{
    SetEditMode(false);
    FUpdate = true;
    // The flag has to be lowered before the error leaves. Left up, it would make Atualizar and the
    // change handlers return at once from then on.
    try {
        tabela_ = SistClienteVersao::Load(DefaultConnection(), Id);
    } catch (...) {
        FUpdate = false;
        throw;
    }
    FId = Id;
    gridHistorico->setRowCount(int(tabela_.size()));
    // Stays -1 if no loaded row has this id; dados_ and the fields then keep what they had.
    int current = -1;
    for (int i = 0; i < tabela_.size(); ++i) {
        gridHistorico->setItem(
            i, 0, new QTableWidgetItem(tabela_[i].data.toString(u"dd/MM/yyyy HH:mm:ss"_s)));
        if (tabela_[i].id == Id)
            current = i;
    }
    // Has to be lowered before Atualizar is called below, which does nothing while the flag is up.
    FUpdate = false;
    if (current >= 0) {
        gridHistorico->selectRow(current);
        dados_ = tabela_[current].dados;
        Atualizar();
    }
    if (Id == 0)
        SetEditMode(true);
}

// Repaints all the fields from dados_, so whoever changes dados_ outside the text handlers calls
// this afterwards.
void TSistClienteCadastro::Atualizar()
{
    if (FUpdate)
        return;
    FUpdate = true;
    edCpfCnpj->setText(dados_.cpfCnpj);
    edNomeCompleto->setText(dados_.nomeCompleto);
    edEmail->setText(dados_.email);
    {
        const QSignalBlocker block(edGenero);
        // findText gives -1 for a text that isn't in the list, which leaves the box blank. The
        // index must be set before the texts are built, since they depend on it: 0 gives the
        // masculine words, anything else, -1 included, the feminine ones.
        edGenero->setCurrentIndex(edGenero->findText(dados_.genero));
    }
    const TSistClienteCadastroTextos t =
        SistClienteCadastroTextos(dados_, edGenero->currentIndex() == 0);
    lbNacionalidade->setText(t.nacionalidade);
    lbEstadoCivil->setText(t.estadoCivil);
    lbProfissao->setText(t.profissao);
    lbEndereco->setText(QString(t.endereco).replace(u'\r', u'\n'));
    lbTelefone->setText(t.telefone);
    // Clearing the list also loses its current row, which AlterarClick therefore sets again.
    lbFiliacao->clear();
    if (dados_.filiacao)
        lbFiliacao->addItems(*dados_.filiacao);
    FUpdate = false;
}

void TSistClienteCadastro::btEditarClick()
{
    SetEditMode(true);
}

void TSistClienteCadastro::btSalvarClick()
{
    try {
        // If Save throws, the assignment doesn't happen: FId still holds the earlier id and the
        // user can correct the data and try again.
        FId = SistClienteVersao::Save(DefaultConnection(), FId, dados_);
    } catch (const std::exception& e) {
        // The form stays open in edit mode; nothing was written.
        QString duplicate;
        // This lookup uses the database as well and may fail in its turn. Its own error is dropped
        // so that the user sees the one that stopped the save.
        try {
            duplicate = SistClienteVersao::DuplicateMessage(DefaultConnection(), e, dados_.cpfCnpj);
        } catch (const std::exception&) {
        }
        if (duplicate.isEmpty())
            ShowExceptionBox(e);
        else
            ShowMessageBox(duplicate);
        return;
    }
    done(mrOk);
}

void TSistClienteCadastro::btCloseClick()
{
    done(mrCancel);
}

// QDialog would end with 0 here. Overriding it makes closing the window by the system give
// mrCancel, like the buttons.
void TSistClienteCadastro::reject()
{
    done(mrCancel);
}

// This picker and the next two follow one pattern: a false result leaves the labels alone, a true
// one repaints them from dados_.
void TSistClienteCadastro::NacionalidadeClick()
{
    if (TSistClienteCadastroNacionalidade::Change(dados_.nacionalidade))
        Atualizar();
}

void TSistClienteCadastro::EstadoCivilClick()
{
    if (TSistClienteCadastroEstadoCivil::Change(dados_.estadoCivil))
        Atualizar();
}

void TSistClienteCadastro::ProfissaoClick()
{
    if (TSistClienteCadastroProfissao::Change(dados_.profissao))
        Atualizar();
}

// A new address stays in a local variable until change() returns true, so cancelling leaves the
// client with no address rather than a blank one. An existing address is edited directly.
void TSistClienteCadastro::EnderecoClick()
{
    if (!dados_.endereco) {
        auto novo = TEndereco::New();
        if (novo->change()) {
            dados_.endereco = novo;
            Atualizar();
        }
    } else if (dados_.endereco->change()) {
        Atualizar();
    }
}

// Works like EnderecoClick: a new telephone joins dados_ only once it has been confirmed.
void TSistClienteCadastro::TelefoneClick()
{
    if (!dados_.telefone) {
        auto novo = TTelefone::New();
        if (novo->change()) {
            dados_.telefone = novo;
            Atualizar();
        }
    } else if (dados_.telefone->change()) {
        Atualizar();
    }
}

void TSistClienteCadastro::AdicionarClick()
{
    QString nome;
    if (!TSistClienteCadastroFiliacao::Get(nome))
        return;
    // The list is created with the first name, so cancelling the picker on a client without
    // filiation leaves it unset.
    if (!dados_.filiacao)
        dados_.filiacao = QStringList();
    dados_.filiacao->append(nome);
    Atualizar();
}

void TSistClienteCadastro::AlterarClick()
{
    // The row number serves as the index into filiacao, because Atualizar adds the names in their
    // stored order.
    const int i = lbFiliacao->currentRow();
    // Nothing selected: nothing to change.
    if (!dados_.filiacao || i < 0 || i >= dados_.filiacao->size())
        return;
    // The picker gets a copy, so the stored name changes only if it is confirmed.
    QString nome = dados_.filiacao->at(i);
    if (!TSistClienteCadastroFiliacao::Get(nome))
        return;
    (*dados_.filiacao)[i] = nome;
    Atualizar();
    lbFiliacao->setCurrentRow(i);
}

void TSistClienteCadastro::ApagarClick()
{
    const int i = lbFiliacao->currentRow();
    if (!dados_.filiacao || i < 0 || i >= dados_.filiacao->size()) {
        ShowMessageBox(u"Nenhum nome selecionado."_s);
        return;
    }
    // Removing row 1 of A, B, C leaves A, C. Removing the last remaining name leaves an empty
    // list, not an unset one.
    dados_.filiacao->removeAt(i);
    Atualizar();
}

bool TSistClienteCadastro::eventFilter(QObject* watched, QEvent* event)
{
    // The cast relies on the filter being installed on widgets, as the constructor does. The event
    // is only observed here and still goes on to the base class.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        setBase(static_cast<QWidget*>(watched), event->type() == QEvent::FocusIn ? QColor(Qt::white) : kFundo);
    return QDialog::eventFilter(watched, event);
}

void TSistClienteCadastro::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The form lives on the stack. FId can still be read after the modal loop, since done() hides the
// dialog without destroying it. An error while loading reaches the caller before anything is
// shown.
bool TSistClienteCadastro::CRUD(qint32& Id)
{
    TSistClienteCadastro f;
    f.Carregar(Id);
    if (ShowModalDimmed(&f) != mrOk)
        return false;
    // Opened with 7 and saved as 9, the caller's Id becomes 9; after a cancel it is still 7.
    Id = f.FId;
    return true;
}
