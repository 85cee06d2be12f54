#pragma once
// The pickers of a coded value (marital state, country, profession): a
// drop-down list whose items carry the codes, the first one selected.
// Change gives true only for a confirmed code other than the current one.
#include "clients/pickers/uSistClientePicker.h"

#include <QList>
#include <QPair>

class QComboBox;

class TSistClienteCadastroCodigo : public TSistClientePicker {
    Q_OBJECT
public:
    TSistClienteCadastroCodigo(const QString& objectName, const QString& title,
                               const QString& label, const QList<QPair<QString, qint32>>& items,
                               QWidget* parent = nullptr);
    QComboBox* edCodigo = nullptr;

    // Shows the dialog modally over the dimmed screen.
    static bool Run(TSistClienteCadastroCodigo& dialog, qint32& Codigo);
};

class TSistClienteCadastroEstadoCivil {
public:
    static bool Change(qint32& Codigo);
    static QString Caption(qint32 Codigo);
    static QString GetMasculino(qint32 Codigo);
    static QString GetFeminino(qint32 Codigo);
    static QList<QPair<QString, qint32>> Itens();
};

class TSistClienteCadastroNacionalidade {
public:
    static bool Change(qint32& Codigo);
    static QString GetPais(qint32 Codigo);
    static QString GetMasculino(qint32 Codigo);
    static QString GetFeminino(qint32 Codigo);
    static QList<QPair<QString, qint32>> Itens();
};

class TSistClienteCadastroProfissao {
public:
    static bool Change(qint32& Codigo);
    static QString Caption(qint32 Codigo);
    static QString GetMasculino(qint32 Codigo);
    static QString GetFeminino(qint32 Codigo);
    static QList<QPair<QString, qint32>> Itens();
};
