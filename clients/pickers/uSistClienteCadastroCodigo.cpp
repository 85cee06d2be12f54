/*
 * Lets the user choose a code from a drop-down list and hands it back through a reference. The
 * Change methods build their items with itemsOf from the lists in SistClienteTabelas, and pick
 * makes the dialog and passes it to Run. Run writes to the caller's code only when a different one
 * was confirmed, so a false result means nothing has changed. The text lookups are passed straight
 * on to the same tables.
 */
#include "clients/pickers/uSistClienteCadastroCodigo.h"

#include "clients/pickers/uSistClienteTabelas.h"
#include "core/ui/ModalDimmed.h"

#include <QComboBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace T = SistClienteTabelas;

namespace {

// The picker of one coded table, shown over the dimmed screen.
bool pick(const QString& objectName, const QString& title, const QString& label,
          const QList<QPair<QString, qint32>>& items, qint32& Codigo)
{
    // The dialog lives on the stack and is gone once Run returns; the choice survives only in
    // Codigo.
    TSistClienteCadastroCodigo d(objectName, title, label, items);
    return TSistClienteCadastroCodigo::Run(d, Codigo);
}

// The items of a table: each code with its listed text, in the table's order.
template <class Codes, class Text>
QList<QPair<QString, qint32>> itemsOf(const Codes& codes, Text text)
{
    QList<QPair<QString, qint32>> out;
    for (const qint32 c : codes)
        out.append({text(c), c});
    return out;
}

}  // namespace

TSistClienteCadastroCodigo::TSistClienteCadastroCodigo(const QString& objectName,
                                                       const QString& title, const QString& label,
                                                       const QList<QPair<QString, qint32>>& items,
                                                       QWidget* parent)
    : TSistClientePicker(objectName, title, parent)
{
    addCaption(label);
    edCodigo = new QComboBox(this);
    edCodigo->setObjectName(u"edCodigo"_s);
    edCodigo->setFixedHeight(24);
    edCodigo->setMaxVisibleItems(20);
    // The code travels as item data beside its text, which is what Run reads back; the texts may
    // therefore change freely without affecting the stored value.
    for (const auto& [text, codigo] : items)
        edCodigo->addItem(text, codigo);
    // The first item is selected whatever code the caller holds: with Codigo 3 in the marital
    // list, confirming at once yields 1.
    edCodigo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    form()->addWidget(edCodigo);
    // Watching the box routes Enter to "Confirmar" and Esc to closing before the box itself can
    // use those keys.
    watch(edCodigo);
    edCodigo->setFocus();
}

bool TSistClienteCadastroCodigo::Run(TSistClienteCadastroCodigo& dialog, qint32& Codigo)
{
    // An empty list leaves the index at -1. Without this check the missing data would convert to 0
    // and be stored as a chosen code.
    if (ShowModalDimmed(&dialog) != mrOk || dialog.edCodigo->currentIndex() < 0)
        return false;
    const qint32 chosen = dialog.edCodigo->currentData().toInt();
    // Confirming the code already held counts as no change, so callers can take true as a reason
    // to save.
    if (chosen == Codigo)
        return false;
    Codigo = chosen;
    return true;
}

// Marital state.

bool TSistClienteCadastroEstadoCivil::Change(qint32& Codigo)
{
    return pick(u"SistClienteCadastroEstadoCivil"_s, u"   Estado Civil"_s,
                u"Selecione o estado civil desejado"_s, Itens(), Codigo);
}

QList<QPair<QString, qint32>> TSistClienteCadastroEstadoCivil::Itens()
{
    return itemsOf(T::EstadoCivilCodigos(), T::EstadoCivilCaption);
}

QString TSistClienteCadastroEstadoCivil::Caption(qint32 Codigo)
{
    return T::EstadoCivilCaption(Codigo);
}

QString TSistClienteCadastroEstadoCivil::GetMasculino(qint32 Codigo)
{
    return T::EstadoCivilMasculino(Codigo);
}

QString TSistClienteCadastroEstadoCivil::GetFeminino(qint32 Codigo)
{
    return T::EstadoCivilFeminino(Codigo);
}

// Nationality.

bool TSistClienteCadastroNacionalidade::Change(qint32& Codigo)
{
    return pick(u"SistClienteCadastroNacionalidade"_s, u"  Pais"_s,
                u"Selecione o pais desejado"_s, Itens(), Codigo);
}

QList<QPair<QString, qint32>> TSistClienteCadastroNacionalidade::Itens()
{
    // The code is padded with zeros to three digits so that the entries line up: 1 gives "001 -
    // BRASIL" and 620 gives "620 - PORTUGAL".
    return itemsOf(T::PaisCodigos(),
                   [](qint32 c) { return u"%1 - %2"_s.arg(c, 3, 10, QLatin1Char('0')).arg(T::Pais(c)); });
}

QString TSistClienteCadastroNacionalidade::GetPais(qint32 Codigo)
{
    return T::Pais(Codigo);
}

QString TSistClienteCadastroNacionalidade::GetMasculino(qint32 Codigo)
{
    return T::NacionalidadeMasculino(Codigo);
}

QString TSistClienteCadastroNacionalidade::GetFeminino(qint32 Codigo)
{
    return T::NacionalidadeFeminino(Codigo);
}

// Profession.

bool TSistClienteCadastroProfissao::Change(qint32& Codigo)
{
    return pick(u"SistClienteCadastroProfissao"_s, u"  Profissão"_s,
                u"Selecione a profissão desejado"_s, Itens(), Codigo);
}

QList<QPair<QString, qint32>> TSistClienteCadastroProfissao::Itens()
{
    return itemsOf(T::ProfissaoListaCodigos(),
                   [](qint32 c) { return (GetMasculino(c) + u'/' + GetFeminino(c)).toUpper(); });
}

QString TSistClienteCadastroProfissao::Caption(qint32 Codigo)
{
    return T::Profissao(Codigo);
}

QString TSistClienteCadastroProfissao::GetMasculino(qint32 Codigo)
{
    return Caption(Codigo);
}

QString TSistClienteCadastroProfissao::GetFeminino(qint32 Codigo)
{
    return Caption(Codigo);
}
