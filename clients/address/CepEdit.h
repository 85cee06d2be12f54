#pragma once
// Masked postal-code field: shows eight digits as "99999-999" and reads back
// the digits alone, the form in which addresses keep the CEP.
#include <QLineEdit>

class TCepEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCepEdit(QWidget* parent = nullptr);

    // The typed digits without the hyphen (fewer than eight when incomplete).
    QString Text() const;
    // Puts a stored CEP in; anything but its first eight digits is dropped.
    void SetText(const QString& cep);
};

// The digits of a CEP as shown or stored ("60.000-000" → "60000000"), at most eight.
QString CepDigits(const QString& text);
