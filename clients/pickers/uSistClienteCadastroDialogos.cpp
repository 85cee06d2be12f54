// The phone, parent-name and address dialogs of the register, and the
// record edits that use them.
#include "clients/address/CepEdit.h"
#include "clients/address/uSistClienteCadastroEndereco.h"
#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"
#include "clients/pickers/uSistClienteCadastroFiliacao.h"
#include "clients/pickers/uSistClienteCadastroTelefone.h"
#include "clients/record/uSistClienteEntidades.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Turns text into capitals while it is being typed. The line edit takes over the input as validate
// leaves it, and since the answer is Acceptable in every case, no character is refused here; empty
// names are caught later by canConfirm.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

TSistClienteCadastroTelefone::TSistClienteCadastroTelefone(QWidget* parent)
    : TSistClientePicker(u"SistClienteCadastroTelefone"_s, u"   Telefone"_s, parent)
{
    addCaption(u"Área"_s);
    edArea = new QLineEdit(this);
    edArea->setObjectName(u"edArea"_s);
    // The mask lets in digits only and caps the length, but it doesn't force the places to be
    // filled; canConfirm checks that.
    edArea->setInputMask(u"99"_s);
    edArea->setFixedSize(50, 24);
    form()->addWidget(edArea);
    addCaption(u"Número"_s);
    edNumero = new QLineEdit(this);
    edNumero->setObjectName(u"edNumero"_s);
    edNumero->setInputMask(u"999999999"_s);
    edNumero->setFixedSize(120, 24);
    form()->addWidget(edNumero);
    watch(edArea);
    watch(edNumero);
    setTabOrder(edArea, edNumero);
    edArea->setFocus();
}

// Enter in the area moves on to the number, and Enter in the number goes through btConfirmarClick,
// so it meets the same checks as the button.
void TSistClienteCadastroTelefone::enterPressed(QWidget* control)
{
    if (control == edArea)
        edNumero->setFocus();
    else
        btConfirmarClick();
}

// The area is checked first, so one message appears at a time, and false keeps the dialog open. An
// area of "1" is refused; so is a number of seven digits, while eight or nine pass, nine being the
// limit of the mask.
bool TSistClienteCadastroTelefone::canConfirm()
{
    if (edArea->text().trimmed().size() != 2) {
        ShowMessageFocus(u"Informe a área."_s, edArea);
        return false;
    }
    if (edNumero->text().trimmed().size() < 8) {
        ShowMessageFocus(u"Informe o número."_s, edNumero);
        return false;
    }
    return true;
}

bool TTelefone::change()
{
    TSistClienteCadastroTelefone d;
    d.edArea->setText(area);
    d.edNumero->setText(numero.trimmed());
    // A masked field puts the cursor behind its blanks; typing goes after what is there.
    d.edArea->setCursorPosition(d.edArea->text().size());
    d.edNumero->setCursorPosition(d.edNumero->text().size());
    if (ShowModalDimmed(&d) != TSistClientePicker::mrOk)
        return false;
    const QString a = d.edArea->text().trimmed();
    const QString n = d.edNumero->text().trimmed();
    // The comparison uses the stored strings as they are, so a number held with a trailing blank
    // counts as changed and is written back without it.
    if (a == area && n == numero)
        return false;
    area = a;
    numero = n;
    return true;
}

TSistClienteCadastroFiliacao::TSistClienteCadastroFiliacao(QWidget* parent)
    : TSistClientePicker(u"SistClienteCadastroFiliacao"_s, u"   Filiação"_s, parent)
{
    addCaption(u"Nome Completo"_s);
    edNome = new QLineEdit(this);
    edNome->setObjectName(u"edNome"_s);
    edNome->setFixedHeight(24);
    edNome->setMaxLength(200);
    // The line edit is the parent of the validator and deletes it along with itself.
    edNome->setValidator(new UpperCase(edNome));
    form()->addWidget(edNome);
    watch(edNome);
    edNome->setFocus();
}

bool TSistClienteCadastroFiliacao::canConfirm()
{
    // Trimming serves the test alone: a name of blanks is refused, but Get returns the text with
    // its outer blanks kept.
    if (edNome->text().trimmed().isEmpty()) {
        ShowMessageFocus(u"Informe o nome."_s, edNome);
        return false;
    }
    return true;
}

// Unlike the change methods, this gives true for a confirmed name even when it equals the old one.
bool TSistClienteCadastroFiliacao::Get(QString& Nome)
{
    TSistClienteCadastroFiliacao d;
    d.edNome->setText(Nome);
    if (ShowModalDimmed(&d) != mrOk)
        return false;
    Nome = d.edNome->text();
    return true;
}

// Fills the dialog from the record, runs it, and replaces the record only if something differs. On
// cancel or without a difference the record is untouched.
bool TEndereco::change()
{
    TSistClienteCadastroEndereco d;
    d.edCEP->SetText(cep);
    d.edLogradouro->setText(logradouro);
    d.edNumero->setText(numero);
    d.edComplemento->setText(complemento);
    d.edBairro->setText(bairro);
    if (cidade != 0) {
        // The order matters: select the state, run edEstadoChange, then search for the city,
        // because the search sees whatever edCidade holds at that moment. If the city isn't found,
        // the selection left by edEstadoChange stands.
        d.edEstado->setCurrentIndex(d.edEstado->findData(TCidadeHelper::GetEstadoCodigo(cidade)));
        d.edEstadoChange();
        const int i = d.edCidade->findData(cidade);
        if (i >= 0)
            d.edCidade->setCurrentIndex(i);
    } else {
        d.edEstado->setCurrentIndex(0);
        d.edEstadoChange();
    }
    if (ShowAddressDialogModal(d) != TSistClienteCadastroEndereco::mrOk)
        return false;
    const QVariant municipio = d.edCidade->currentData();
    // Starting from a copy keeps the members the dialog doesn't edit, and lets the whole record be
    // compared before it is overwritten.
    TEndereco novo = *this;
    novo.cep = d.edCEP->Text();
    novo.logradouro = d.edLogradouro->text();
    novo.numero = d.edNumero->text();
    novo.complemento = d.edComplemento->text();
    novo.bairro = d.edBairro->text();
    // With no city selected the data is invalid and the city becomes 0, the value treated above as
    // having none.
    novo.cidade = municipio.isValid() ? municipio.toInt() : 0;
    if (novo == *this)
        return false;
    *this = novo;
    return true;
}
