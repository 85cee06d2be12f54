#pragma once
// The IBGE municipality table (2010 territorial division) with the program's
// own row 9999999 "NÃO ESPECIFICADO". Constant data compiled into the
// program; nothing is read from the database or written.
#include <QList>
#include <QString>
#include <QtGlobal>

struct TCidade {
    qint32 Codigo = 0;
    QString Nome;
};

class TCidadeHelper {
public:
    TCidadeHelper() = delete;

    static constexpr qint32 NaoEspecificado = 9999999;

    // Exact lookup ("Fortaleza" for 2304400); empty for a code not in the table.
    static QString GetNome(qint32 Codigo);
    // Abbreviation of the state whose range SS00001..SS99999 holds the number,
    // whether or not it is a municipality of the table; "NE" for 0 and
    // 9999999; empty otherwise.
    static QString GetUF(qint32 Codigo);
    // Code of the state whose range holds the number; 99 for 0 and 9999999.
    // Any other number gives -1, which matches no item of the state list.
    static qint32 GetEstadoCodigo(qint32 Codigo);
    // The municipalities whose code begins with the state's two digits, in
    // alphabetical order ignoring case, accents and apostrophes. State 99
    // lists the row 9999999; 0 and every other number list nothing.
    static QList<TCidade> GetLista(qint32 EstadoCodigo);
    // Number of rows of the table, the row 9999999 included.
    static qsizetype Count();

    // The key by which municipality names are ordered.
    static QString SortKey(const QString& Nome);
};
