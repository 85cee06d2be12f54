#pragma once
// The phone dialog: a two-digit area and a number of eight or nine digits.
#include "clients/pickers/uSistClientePicker.h"

class QLineEdit;

class TSistClienteCadastroTelefone : public TSistClientePicker {
    Q_OBJECT
public:
    explicit TSistClienteCadastroTelefone(QWidget* parent = nullptr);
    QLineEdit* edArea = nullptr;
    QLineEdit* edNumero = nullptr;

protected:
    void enterPressed(QWidget* control) override;
    bool canConfirm() override;
};
