#pragma once
// Address dialog of the client register: CEP, street, number, complement,
// district, and the state and municipality picked from the IBGE tables.
// Each item of edEstado / edCidade carries its IBGE code as item data; the
// caller selects items by that value (findData) and reads currentData().
#include <QDialog>

class QComboBox;
class QFrame;
class QLineEdit;
class TCepEdit;
class TImage;
class TPanelButton;

class TSistClienteCadastroEndereco : public QDialog {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TSistClienteCadastroEndereco(QWidget* parent = nullptr);

    TCepEdit* edCEP = nullptr;
    QLineEdit* edLogradouro = nullptr;
    QLineEdit* edNumero = nullptr;
    QLineEdit* edComplemento = nullptr;
    QLineEdit* edBairro = nullptr;
    QComboBox* edEstado = nullptr;
    QComboBox* edCidade = nullptr;
    QFrame* PnTitulo = nullptr;
    TImage* btClose = nullptr;
    TPanelButton* btConfirmar = nullptr;
    TPanelButton* btCancelar = nullptr;

    // Refills edCidade for the state selected in edEstado and selects the
    // first municipality. Selecting a state in code does not call it.
    void edEstadoChange();

public slots:
    void btConfirmarClick();
    void btCloseClick();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    bool handleKey(QObject* watched, QKeyEvent* event);
    void fillStates();
};

// Shows the address dialog modally and returns its modal result. The one
// place to switch over to the kernel's dimmed modal display.
int ShowAddressDialogModal(QDialog& dialog);
