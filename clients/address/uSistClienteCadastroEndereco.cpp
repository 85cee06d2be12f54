/*
 * Builds the address form and reports how it was closed. The constructor lays out the fields and
 * hands over to FormCreate, which fills the states, preselects one and loads its municipalities
 * through edEstadoChange. Key presses from the fields and from the dialog itself meet in
 * handleKey. Confirm, cancel, Escape and the close image end in done with mrOk or mrCancel;
 * reading and storing the fields is left to the caller.
 */
#include "clients/address/uSistClienteCadastroEndereco.h"

#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

#include "clients/address/CepEdit.h"
#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"
#include "clients/address/uSistClienteCadastroEnderecoEstadoHelper.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>
#include <QVBoxLayout>

namespace {
// Typed and assigned letters become upper case, as the register stores them.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Accepts everything and does its work by rewriting input in place: "rua a" becomes "RUA A".
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

TPanelButton* makePanelButton(const QString& name, const QString& caption, int tag,
                              QWidget* parent)
{
    auto* b = new TPanelButton(name, caption, tag, parent);
    b->setFixedSize(120, 29);
    return b;
}

QLineEdit* makeUpperEdit(const QString& name, int width, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedSize(width, 24);
    // setValidator does not take ownership, so the edit is made the validator's parent and deletes
    // it along with itself.
    e->setValidator(new UpperCaseValidator(e));
    return e;
}

// A caption in black Tahoma 13 px above its field.
QVBoxLayout* labelled(const QString& caption, QWidget* field)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    // Created without a parent: the label gets one when the box joins the layout installed on the
    // form's body.
    auto* label = new QLabel(caption);
    label->setFont(tahoma(13));
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setBuddy(field);
    box->addWidget(label);
    box->addWidget(field);
    return box;
}
}  // namespace

TSistClienteCadastroEndereco::TSistClienteCadastroEndereco(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SistClienteCadastroEndereco"));
    setWindowTitle(QStringLiteral("Endereço"));
    setFont(tahoma(13));
    setFixedSize(553, 474);
    SetPanelColor(this, Qt::white);

    // The shared title panel drags the dialog; its close image keeps this
    // dialog's own 37 x 35 size.
    QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("   Endereço"), &btClose,
                                            {.closeName = QStringLiteral("btClose"),
                                             .onClose = [this] { btCloseClick(); }, .titlePanel = &PnTitulo});
    btClose->setFixedSize(37, 35);

    auto* body = new QFrame(this);
    body->setFrameShape(QFrame::NoFrame);
    root->addWidget(body, 1);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(25, 7, 31, 66);
    form->setSpacing(14);

    edCEP = new TCepEdit(body);
    edCEP->setObjectName(QStringLiteral("edCEP"));
    edCEP->setFixedSize(101, 24);
    form->addLayout(labelled(QStringLiteral("CEP"), edCEP));

    edLogradouro = makeUpperEdit(QStringLiteral("edLogradouro"), 392, body);
    edNumero = makeUpperEdit(QStringLiteral("edNumero"), 88, body);
    auto* streetRow = new QHBoxLayout;
    streetRow->setSpacing(16);
    streetRow->addLayout(labelled(QStringLiteral("Logradouro"), edLogradouro));
    streetRow->addLayout(labelled(QStringLiteral("Número"), edNumero));
    streetRow->addStretch();
    form->addLayout(streetRow);

    edComplemento = makeUpperEdit(QStringLiteral("edComplemento"), 496, body);
    form->addLayout(labelled(QStringLiteral("Complemento"), edComplemento));
    edBairro = makeUpperEdit(QStringLiteral("edBairro"), 496, body);
    form->addLayout(labelled(QStringLiteral("Bairro"), edBairro));

    edEstado = new QComboBox(body);
    edEstado->setObjectName(QStringLiteral("edEstado"));
    edEstado->setFixedSize(497, 24);
    form->addLayout(labelled(QStringLiteral("Estado"), edEstado));
    edCidade = new QComboBox(body);
    edCidade->setObjectName(QStringLiteral("edCidade"));
    edCidade->setFixedSize(497, 24);
    form->addLayout(labelled(QStringLiteral("Cidade"), edCidade));

    form->addStretch();
    btCancelar = makePanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, body);
    btConfirmar =
        makePanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, body);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(124, 0, 0, 0);
    buttons->setSpacing(19);
    buttons->addWidget(btCancelar);
    buttons->addWidget(btConfirmar);
    buttons->addStretch();
    form->addLayout(buttons);

    // This order is also the path of the Enter key, since handleKey moves on with focusNextChild.
    setTabOrder(edCEP, edLogradouro);
    setTabOrder(edLogradouro, edNumero);
    setTabOrder(edNumero, edComplemento);
    setTabOrder(edComplemento, edBairro);
    setTabOrder(edBairro, edEstado);
    setTabOrder(edEstado, edCidade);

    // With the filter in place handleKey sees a key before the field does, and can tell from
    // watched which field it came from.
    for (QWidget* w : {static_cast<QWidget*>(edCEP), static_cast<QWidget*>(edLogradouro),
                       static_cast<QWidget*>(edNumero), static_cast<QWidget*>(edComplemento),
                       static_cast<QWidget*>(edBairro), static_cast<QWidget*>(edEstado),
                       static_cast<QWidget*>(edCidade)})
        w->installEventFilter(this);

    connect(btConfirmar, &TPanelButton::clicked, this,
            &TSistClienteCadastroEndereco::btConfirmarClick);
    connect(btCancelar, &TPanelButton::clicked, this,
            &TSistClienteCadastroEndereco::btCloseClick);

    // Only the user's choice refills the municipalities; a caller selecting
    // a state in code runs edEstadoChange itself.
    connect(edEstado, &QComboBox::activated, this, [this] { edEstadoChange(); });

    // Has to come last: it uses both combo boxes and edCEP.
    FormCreate();
}

void TSistClienteCadastroEndereco::FormCreate()
{
    fillStates();
    // 5 is a position in the list, not a state code, so it depends on the order GetCodigos
    // returns. Selecting in code does not emit activated, hence the explicit edEstadoChange.
    edEstado->setCurrentIndex(5);  // CEARÁ
    edEstadoChange();
    edCEP->setFocus();
}

void TSistClienteCadastroEndereco::fillStates()
{
    // clear and addItem would otherwise emit currentIndexChanged for selections that are only
    // passing through; the blocker is lifted when the function returns.
    const QSignalBlocker block(edEstado);
    edEstado->setUpdatesEnabled(false);
    edEstado->clear();
    for (const qint32 codigo : TEstadoHelper::GetCodigos())
        edEstado->addItem(TEstadoHelper::GetNome(codigo).toUpper(), codigo);
    edEstado->setUpdatesEnabled(true);
}

// Rebuilds the list from nothing, so an earlier municipality choice is lost. To show a stored
// address, select the state, call this, and only then select the municipality. State 23, for
// example, lists codes such as 2304400.
void TSistClienteCadastroEndereco::edEstadoChange()
{
    const QSignalBlocker block(edCidade);
    edCidade->setUpdatesEnabled(false);
    edCidade->clear();
    const QVariant estado = edEstado->currentData();
    // With no state selected the data is an invalid QVariant; the list then stays empty and the
    // index becomes -1.
    if (estado.isValid()) {
        for (const TCidade& c : TCidadeHelper::GetLista(estado.toInt()))
            edCidade->addItem(c.Nome.toUpper(), c.Codigo);
    }
    edCidade->setCurrentIndex(edCidade->count() > 0 ? 0 : -1);
    edCidade->setUpdatesEnabled(true);
}

void TSistClienteCadastroEndereco::btConfirmarClick()
{
    // No field is checked before closing, so a partly filled form is confirmed as well.
    done(mrOk);
}

void TSistClienteCadastroEndereco::btCloseClick()
{
    done(mrCancel);
}

void TSistClienteCadastroEndereco::reject()
{
    // Every way of closing but Confirm gives Cancel, never QDialog's 0.
    done(mrCancel);
}

// Returns true when the key was dealt with, which stops its normal handling. Enter walks forward
// through the fields and confirms only from edCidade, the last one.
bool TSistClienteCadastroEndereco::handleKey(QObject* watched, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        btCloseClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched == edCidade)
            btConfirmarClick();
        else
            focusNextChild();
        return true;
    default:
        return false;
    }
}

// Receives keys that the focused child left unhandled. Here watched is the dialog, so Enter moves
// the focus on and does not confirm, and QDialog's own reaction to Enter and Escape is bypassed.
void TSistClienteCadastroEndereco::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(this, event))
        QDialog::keyPressEvent(event);
}

bool TSistClienteCadastroEndereco::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Compare the result with mrOk: a cancelled address dialog gives 2, which is not zero.
int ShowAddressDialogModal(QDialog& dialog)
{
    return ShowModalDimmed(&dialog);
}
