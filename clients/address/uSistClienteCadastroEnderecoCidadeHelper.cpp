/*
 * Answers questions about municipality codes from a tab-separated table built into the program. On
 * first use, load reads it, drops bad or repeated rows and builds two views: one sorted by code
 * for binary search, one grouped by state and sorted by name. GetUF and GetEstadoCodigo do not
 * consult the table but judge a number by its leading two digits through inRange.
 */
#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"

#include "clients/address/uSistClienteCadastroEnderecoEstadoHelper.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace {
const char* const kTablePath = ":/clients/municipios.tsv";

struct Table {
    QList<TCidade> byCode;                   // sorted by code
    QHash<qint32, QList<TCidade>> byState;  // each sorted by SortKey
};

// Splits off the state: 2304400 / 100000 is 23. The remainder must not be 0, so 2300000 is
// refused. estado is written only on success.
bool inRange(qint32 codigo, qint32* estado)
{
    if (codigo < 1000000 || codigo > 9999999 || codigo % 100000 == 0)
        return false;
    const qint32 ss = codigo / 100000;
    if (!TEstadoHelper::IsUnidadeFederativa(ss))
        return false;
    *estado = ss;
    return true;
}

Table load()
{
    Table t;
    QFile file(QString::fromLatin1(kTablePath));
    // The empty table is kept for the rest of the run, since table() loads once; every name lookup
    // then comes back empty.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("municipality table %s missing from the program", kTablePath);
        return t;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0 is the header
        const QString& line = lines.at(i);
        if (line.isEmpty())
            continue;
        // A row is code, name and state abbreviation. Lines must end in a bare newline: a carriage
        // return would stay in the third field and fail the comparison with GetSigla.
        const QStringList f = line.split(u'\t');
        bool ok = false;
        const qint32 codigo = f.size() == 3 ? f.at(0).toInt(&ok) : 0;
        qint32 estado = 0;
        if (!ok || !inRange(codigo, &estado) || TEstadoHelper::GetSigla(estado) != f.at(2)
            || f.at(1).isEmpty()) {
            qCritical("municipality table: bad line %lld", static_cast<long long>(i + 1));
            continue;
        }
        t.byCode.append(TCidade{codigo, f.at(1)});
    }
    // Added without the row checks; 9999999 / 100000 files it under state 99.
    t.byCode.append(TCidade{TCidadeHelper::NaoEspecificado, QStringLiteral("NÃO ESPECIFICADO")});

    std::sort(t.byCode.begin(), t.byCode.end(),
              [](const TCidade& a, const TCidade& b) { return a.Codigo < b.Codigo; });
    // std::unique removes only neighbouring repeats, so the sort by code has to come first.
    t.byCode.erase(std::unique(t.byCode.begin(), t.byCode.end(),
                               [](const TCidade& a, const TCidade& b) {
                                   return a.Codigo == b.Codigo;
                               }),
                   t.byCode.end());

    QHash<qint32, QList<std::pair<QString, TCidade>>> keyed;
    for (const TCidade& c : t.byCode)
        keyed[c.Codigo / 100000].append({TCidadeHelper::SortKey(c.Nome), c});
    for (auto it = keyed.begin(); it != keyed.end(); ++it) {
        auto& rows = it.value();
        // Equal keys keep code order, so the list is the same on every run.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<TCidade>& list = t.byState[it.key()];
        list.reserve(rows.size());
        for (const auto& r : rows)
            list.append(r.second);
    }
    return t;
}

const Table& table()
{
    // Built at the first call and shared afterwards; C++ makes the initialisation of a local
    // static thread-safe.
    static const Table t = load();
    return t;
}
}  // namespace

// Decomposition splits an accented letter into base and mark, and the marks are skipped: "São"
// becomes "SAO", and "D'Oeste" becomes "DOESTE".
QString TCidadeHelper::SortKey(const QString& Nome)
{
    const QString decomposed = Nome.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.category() == QChar::Mark_NonSpacing || ch == u'\'' || ch == u'\u2019')
            continue;
        key.append(ch);
    }
    return key.toUpper();
}

QString TCidadeHelper::GetNome(qint32 Codigo)
{
    const QList<TCidade>& rows = table().byCode;
    const auto it = std::lower_bound(rows.cbegin(), rows.cend(), Codigo,
                                     [](const TCidade& c, qint32 v) { return c.Codigo < v; });
    // lower_bound stops at the first code not below the one sought, so a missing code may land on
    // its neighbour; the equality test rejects that.
    return it != rows.cend() && it->Codigo == Codigo ? it->Nome : QString();
}

QString TCidadeHelper::GetUF(qint32 Codigo)
{
    qint32 estado = 0;
    if (inRange(Codigo, &estado))
        return TEstadoHelper::GetSigla(estado);
    if (Codigo == 0 || Codigo == NaoEspecificado)
        return QStringLiteral("NE");
    return QString();
}

qint32 TCidadeHelper::GetEstadoCodigo(qint32 Codigo)
{
    qint32 estado = 0;
    if (inRange(Codigo, &estado))
        return estado;
    if (Codigo == 0 || Codigo == NaoEspecificado)
        return 99;
    return -1;
}

QList<TCidade> TCidadeHelper::GetLista(qint32 EstadoCodigo)
{
    if (EstadoCodigo <= 0)
        return {};
    return table().byState.value(EstadoCodigo);
}

qsizetype TCidadeHelper::Count()
{
    return table().byCode.size();
}
