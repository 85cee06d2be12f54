#pragma once
// Kernel routines the data-aware layer needs and that live in the kernel's
// formatting and compression units; kept here under their own names so that
// the two can be told apart until the layer calls the kernel's.
#include <QByteArray>
#include <QString>

namespace LocalKernel {
// Whole content as a zlib stream at level 9.
QByteArray compressData(const QByteArray& data);
// The zlib stream inflated; content that is not a zlib stream comes back unchanged.
QByteArray decompressData(const QByteArray& data);
// A number typed the Brazilian way ("2.500,75", "R$ -5,5") as SQL decimal text.
QString toSqlDecimal(const QString& text);
// The CPF or CNPJ with its mask; empty when not a valid number; texts
// beginning with "i" come back unchanged.
QString formatCpfCnpj(const QString& text);
}  // namespace LocalKernel
