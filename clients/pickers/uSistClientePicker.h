#pragma once
// The frame every small dialog of the client register shares: a borderless
// window whose title bar drags it, a close image, and the panel buttons
// "Confirmar" and "Cancelar". Esc closes without a result; "Confirmar" ends
// with mrOk once the dialog accepts its fields.
#include <QDialog>

class QFrame;
class QLabel;
class QVBoxLayout;
class TImage;
class TPanelButton;

class TSistClientePicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    TSistClientePicker(const QString& objectName, const QString& title, QWidget* parent = nullptr);

    QFrame* PnTitulo = nullptr;
    TImage* btClose = nullptr;
    TPanelButton* btConfirmar = nullptr;
    TPanelButton* btCancelar = nullptr;

public slots:
    void btConfirmarClick();
    void btCloseClick();
    void reject() override;

protected:
    // The field area, laid out top to bottom.
    QVBoxLayout* form() const { return form_; }
    QLabel* addCaption(const QString& caption);
    // Keys of the control go through enterPressed and Esc.
    void watch(QWidget* control);
    // Enter in a watched control; confirms unless a dialog says otherwise.
    virtual void enterPressed(QWidget* control);
    // Checks the fields before "Confirmar" ends the dialog.
    virtual bool canConfirm() { return true; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* form_ = nullptr;
};
