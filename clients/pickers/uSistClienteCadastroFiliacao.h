#pragma once
// The dialog of one parent's name.
#include "clients/pickers/uSistClientePicker.h"

class QLineEdit;

class TSistClienteCadastroFiliacao : public TSistClientePicker {
    Q_OBJECT
public:
    explicit TSistClienteCadastroFiliacao(QWidget* parent = nullptr);
    QLineEdit* edNome = nullptr;

    // True with Nome = the confirmed name; otherwise Nome is unchanged.
    static bool Get(QString& Nome);

protected:
    bool canConfirm() override;
};
