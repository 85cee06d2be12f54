/*
 * Reduces a CEP to its digits on the way into and out of a masked field, so the hyphen exists only
 * on screen.
 */
#include "clients/address/CepEdit.h"

TCepEdit::TCepEdit(QWidget* parent) : QLineEdit(parent)
{
    // Optional digits: an incomplete CEP may still be confirmed.
    setInputMask(QStringLiteral("00000-000;_"));
}

QString TCepEdit::Text() const
{
    return CepDigits(text());
}

void TCepEdit::SetText(const QString& cep)
{
    setText(CepDigits(cep));
}

QString CepDigits(const QString& text)
{
    QString digits;
    for (const QChar ch : text) {
        // A plain range test, since QChar::isDigit would also accept digits of other scripts.
        if (ch >= u'0' && ch <= u'9') {
            digits.append(ch);
            if (digits.size() == 8)
                break;
        }
    }
    return digits;
}
