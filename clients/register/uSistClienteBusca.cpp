/*
 * Searches clients by document or name and shows the matches in a modal dialog. Sql builds the
 * statement, Buscar runs it, and btBuscarClick keeps the rows in linhas_ and copies them into the
 * list widget, where PanelDelegate draws them. The list and linhas_ must stay in the same order,
 * because IdAtual uses the current row number as an index into linhas_. From there a user can open
 * the register for a new or listed client, or double-click a row to hand its version id back
 * through Get.
 */
#include "clients/register/uSistClienteBusca.h"

#include "clients/register/uSistClienteCadastro.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// QColor reads the number as 0xRRGGBB, so this is red 0, green 128, blue 255: a blue on screen, in
// spite of the name.
const QColor kLaranja(0x0080FF);  // FF8000 as the register writes colours (BGR)
const QColor kPrata(0xC0C0C0);

// Starts above Qt::UserRole to keep clear of the roles Qt itself uses. btBuscarClick fills these
// and paint reads them back.
enum Role { RoleCpfCnpj = Qt::UserRole + 1, RoleNome, RoleId };

// Each result is a panel: the document and the name under their captions.
class PanelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The fixed height lets the list use uniform item sizes. It holds the 3 pixel margins, the
        // caption line from 4 to 18 and the value line from 20 to 40, so moving those lines in
        // paint means changing 52 as well.
        return {option.rect.width(), 52};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Pen and font are changed below, and the same painter goes on to draw the next row, so
        // its state is saved here and restored at the end.
        p->save();
        const QRect r = option.rect.adjusted(4, 3, -4, -3);
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? QColor(0xD6E4F0) : QColor(0xF7F7F7));
        p->setPen(QColor(0xC8C8C8));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        QFont small = option.font;
        small.setPixelSize(11);
        QFont big = option.font;
        big.setPixelSize(14);
        big.setBold(true);
        const int docW = 190;
        p->setFont(small);
        p->setPen(QColor(0x606060));
        p->drawText(QRect(r.left() + 10, r.top() + 4, docW, 14), u"CPF/CNPJ"_s);
        p->drawText(QRect(r.left() + 20 + docW, r.top() + 4, r.width() - docW - 90, 14), u"Nome Completo"_s);
        // The version id, padded with zeros to six digits: 123 shows as 000123, and longer ids are
        // shown in full.
        p->drawText(QRect(r.right() - 70, r.top() + 4, 60, 14), Qt::AlignRight,
                    u"%1"_s.arg(index.data(RoleId).toInt(), 6, 10, QLatin1Char('0')));
        p->setFont(big);
        p->setPen(Qt::black);
        p->drawText(QRect(r.left() + 10, r.top() + 20, docW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(RoleCpfCnpj).toString());
        // The text is shortened to the same width as its rectangle, so a long name ends in an
        // ellipsis instead of being cut. The big font must already be set, because the painter's
        // current metrics do the measuring.
        p->drawText(QRect(r.left() + 20 + docW, r.top() + 20, r.width() - docW - 30, 20),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(RoleNome).toString(), Qt::ElideRight,
                                                r.width() - docW - 30));
        p->restore();
    }
};
}  // namespace

// "ANA" becomes "ANA%", a search by beginning, while "%SOUZA" is kept and so finds names ending in
// SOUZA. Empty text becomes "%", which matches any name.
QString SistClienteBusca::Padrao(const QString& T)
{
    return T.contains(u'%') ? T : T + u'%';
}

// The name half uses the pattern, the document half the text exactly as typed. A version found by
// both halves appears twice in the union, which does no harm since max() is taken per client.
// Example: a client has version 10 "ANA SOUZA" and version 15 "ANA LIMA"; searching "ANA S" gives
// 10, searching "ANA" or the document gives 15. A client without versions yields a null id and
// drops out at the join.
QString SistClienteBusca::Sql(const QString& T, const std::function<QString(const QString&)>& quote)
{
    // The matching versions of both halves; a client's row is its latest
    // matching version, whose name the list shows.
    return u"SELECT h.id, a.cpfcnpj, h.nomeCompleto FROM (SELECT max(m.id) as id FROM ("
           "SELECT b.id, b.db_sist_cliente_id as cliente FROM db_sist_cliente_historico b"
           " WHERE b.nomeCompleto like "_s +
           quote(Padrao(T)) +
           u" UNION ALL SELECT b.id, a.id FROM db_sist_cliente a LEFT JOIN db_sist_cliente_historico b"
           " ON b.db_sist_cliente_id = a.id WHERE a.cpfcnpj = "_s +
           quote(T) +
           u") m GROUP BY m.cliente) x JOIN db_sist_cliente_historico h ON h.id = x.id"
           " JOIN db_sist_cliente a ON a.id = h.db_sist_cliente_id"
           " ORDER BY h.nomeCompleto, h.id;"_s;
}

QList<TSistClienteBuscaLinha> SistClienteBusca::Buscar(DbConnection& db, const QString& T)
{
    const DbResult r = db.query(Sql(T, [&db](const QString& t) { return db.quote(t); }));
    QList<TSistClienteBuscaLinha> out;
    out.reserve(r.rowCount());
    // Columns are read by position, so their order in Sql (id, document, name) must match the
    // order of the fields in the row structure.
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.text(i, 0).toInt(), r.text(i, 1), r.text(i, 2)});
    return out;
}

TSistClienteBusca::TSistClienteBusca(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"SistClienteBusca"_s);
    setWindowTitle(u"Cadastro de Clientes"_s);
    QFont f(u"Tahoma"_s);
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(760, 560);
    SetPanelColor(this, Qt::white);

    QVBoxLayout* root = MakeFramelessDialog(this, u"    Cadastro de Clientes"_s, &btClose,
                                            {.closeName = u"btClose"_s, .onClose = [this] { btCloseClick(); },
                                             .titlePanel = &PnTitulo});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 12, 20, 14);
    body->setSpacing(8);
    root->addLayout(body, 1);
    lbTitulo = new QLabel(u"Pesquisar pessoa"_s, this);
    lbTitulo->setObjectName(u"lbTitulo"_s);
    QFont h = f;
    h.setPixelSize(18);
    h.setBold(true);
    lbTitulo->setFont(h);
    SetTextColor(lbTitulo, QColor(0x34474B));
    body->addWidget(lbTitulo);

    auto* searchRow = new QHBoxLayout;
    edBusca = new QLineEdit(this);
    edBusca->setObjectName(u"edBusca"_s);
    edBusca->setFixedHeight(29);
    edBusca->setPlaceholderText(u"CPF/CNPJ ou início do nome"_s);
    btBuscar = new TPanelButton(u"btBuscar"_s, u"Pesquisar"_s, 1, this);
    btBuscar->setFixedSize(120, 29);
    searchRow->addWidget(edBusca, 1);
    searchRow->addWidget(btBuscar);
    body->addLayout(searchRow);

    lista = new QListWidget(this);
    lista->setObjectName(u"lista"_s);
    // Parented to the list because setItemDelegate does not take ownership of the delegate.
    lista->setItemDelegate(new PanelDelegate(lista));
    lista->setUniformItemSizes(true);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(lista, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->setSpacing(19);
    btCadastrar = new TPanelButton(u"btCadastrar"_s, u"Cadastrar"_s, 1, this);
    btVisualizar = new TPanelButton(u"btVisualizar"_s, u"Visualizar"_s, 1, this);
    for (TPanelButton* b : {btCadastrar, btVisualizar}) {
        b->setFixedSize(120, 29);
        buttons->addWidget(b);
    }
    body->addLayout(buttons);

    // The filter sees Enter before the line edit does; it must be installed on edBusca itself, as
    // eventFilter compares the watched object with it.
    edBusca->installEventFilter(this);
    connect(btBuscar, &TPanelButton::clicked, this, &TSistClienteBusca::btBuscarClick);
    connect(btCadastrar, &TPanelButton::clicked, this, &TSistClienteBusca::btCadastrarClick);
    connect(btVisualizar, &TPanelButton::clicked, this, &TSistClienteBusca::btVisualizarClick);
    // A double click is the one action here that ends the dialog with mrOk; the Visualizar button
    // opens the register and leaves the search open.
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { done(mrOk); });
    // No search has run yet, so this starts with Visualizar disabled and grey.
    AtualizarBotoes();
    edBusca->setFocus();
}

// The bounds check covers a list with no current row (-1), for which the result is 0.
qint32 TSistClienteBusca::IdAtual() const
{
    const int i = lista->currentRow();
    return i >= 0 && i < linhas_.size() ? linhas_[i].id : 0;
}

void TSistClienteBusca::AtualizarBotoes()
{
    const bool on = !linhas_.isEmpty();
    btVisualizar->setEnabled(on);
    SetPanelColor(btVisualizar, on ? kLaranja : kPrata);
}

void TSistClienteBusca::btBuscarClick()
{
    // The rows are replaced before the list is rebuilt; if the query throws, both the old rows and
    // the old list remain and still match.
    linhas_ = SistClienteBusca::Buscar(DefaultConnection(), edBusca->text());
    // Repainting is held back while the items are replaced, so a long result is drawn once.
    lista->setUpdatesEnabled(false);
    lista->clear();
    for (const TSistClienteBuscaLinha& l : linhas_) {
        auto* item = new QListWidgetItem(l.nomeCompleto);
        item->setData(RoleCpfCnpj, l.cpfCnpj);
        item->setData(RoleNome, l.nomeCompleto);
        item->setData(RoleId, l.id);
        lista->addItem(item);
    }
    lista->setUpdatesEnabled(true);
    // Selecting the first row gives IdAtual a valid id right after a search, without a click.
    if (!linhas_.isEmpty())
        lista->setCurrentRow(0);
    AtualizarBotoes();
}

void TSistClienteBusca::btCadastrarClick()
{
    // Starts from 0, the value that stands for no existing version; SaveSql likewise treats it as
    // a new client.
    qint32 id = 0;
    if (TSistClienteCadastro::CRUD(id))
        ShowMessageBox(u"Cadastrado com sucesso."_s);
}

void TSistClienteBusca::btVisualizarClick()
{
    // Keeps the register from being opened with id 0, which would mean a new client rather than
    // the one to view.
    if (linhas_.isEmpty())
        return;
    qint32 id = IdAtual();
    if (TSistClienteCadastro::CRUD(id))
        ShowMessageBox(u"Cadastrado com sucesso."_s);
}

void TSistClienteBusca::btCloseClick()
{
    done(mrCancel);
}

// QDialog's own version would end with 0; this override makes a rejected dialog end with mrCancel,
// like the close button.
void TSistClienteBusca::reject()
{
    done(mrCancel);
}

bool TSistClienteBusca::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edBusca && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btBuscarClick();
            // Reports the key as handled, so Enter only searches and does not travel on to the
            // dialog, where it could press a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSistClienteBusca::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSistClienteBusca::Get(qint32& id)
{
    // The dialog lives on the stack and outlasts its modal run, so its rows can still be read
    // after it closes. On cancel id is left untouched, and callers must go by the return value.
    TSistClienteBusca f;
    if (ShowModalDimmed(&f) != mrOk)
        return false;
    id = f.IdAtual();
    return true;
}
