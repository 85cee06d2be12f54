/*
 * Builds the common window of the small dialogs and turns its buttons and keys into a result. A
 * derived constructor adds its fields to form() and passes them to watch, after which their Enter
 * and Esc keys arrive in eventFilter. Confirming runs through btConfirmarClick and the virtual
 * canConfirm; each way of closing ends in done(mrCancel).
 */
#include "clients/pickers/uSistClientePicker.h"

#include "core/ui/Panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TSistClientePicker::TSistClientePicker(const QString& objectName, const QString& title,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Leading blanks only indent the text in the title panel: "   Telefone" becomes "Telefone" as
    // the window title.
    setWindowTitle(title.trimmed());
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    SetPanelColor(this, Qt::white);
    setMinimumWidth(460);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    PnTitulo = MakeTitlePanel(this, title, &btClose, QStringLiteral("btClose"));
    root->addWidget(PnTitulo);

    auto* body = new QFrame(this);
    body->setObjectName(QStringLiteral("PnDados"));
    root->addWidget(body, 1);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(25, 14, 25, 20);
    lay->setSpacing(6);
    // The field layout must exist before this constructor ends, since derived constructors add
    // their captions and fields to it straight afterwards.
    form_ = new QVBoxLayout;
    form_->setSpacing(4);
    lay->addLayout(form_);
    lay->addSpacing(18);

    btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, body);
    btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, body);
    for (TPanelButton* b : {btCancelar, btConfirmar})
        b->setFixedSize(120, 29);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->setSpacing(19);
    buttons->addWidget(btCancelar);
    buttons->addWidget(btConfirmar);
    buttons->addStretch();
    lay->addLayout(buttons);

    connect(btConfirmar, &TPanelButton::clicked, this, &TSistClientePicker::btConfirmarClick);
    connect(btCancelar, &TPanelButton::clicked, this, &TSistClientePicker::btCloseClick);
    connect(btClose, &TImage::clicked, this, &TSistClientePicker::btCloseClick);
}

QLabel* TSistClientePicker::addCaption(const QString& caption)
{
    auto* l = new QLabel(caption, this);
    SetTextColor(l, Qt::black);
    form_->addWidget(l);
    return l;
}

void TSistClientePicker::watch(QWidget* control)
{
    control->installEventFilter(this);
}

// When canConfirm gives false nothing happens, so the dialog stays open with the entered text.
void TSistClientePicker::btConfirmarClick()
{
    if (canConfirm())
        done(mrOk);
}

void TSistClientePicker::btCloseClick()
{
    done(mrCancel);
}

// QDialog would end with 0 here. Overriding it makes closing through the window system give
// mrCancel, the same as the close image.
void TSistClientePicker::reject()
{
    done(mrCancel);
}

void TSistClientePicker::enterPressed(QWidget*)
{
    btConfirmarClick();
}

// Sees the keys before the watched control does. Returning true consumes them, so Enter can't also
// reach the control or trigger a default button.
bool TSistClientePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            btCloseClick();
            return true;
        }
        // Key_Enter is the one on the numeric keypad. The widget test makes the cast below valid.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && watched->isWidgetType()) {
            enterPressed(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Covers Esc while the focus is on something that isn't watched, such as a button.
void TSistClientePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
