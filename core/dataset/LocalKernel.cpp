/*
 * Each function passes its argument straight to one kernel routine and returns the result
 * untouched, so any change in behaviour belongs in the kernel.
 */
#include "core/dataset/LocalKernel.h"

#include "core/kernel/Compression.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/NumberText.h"

namespace LocalKernel {

QByteArray compressData(const QByteArray& data) { return CompressData(data); }
QByteArray decompressData(const QByteArray& data) { return DecompressData(data); }
QString toSqlDecimal(const QString& text) { return ToSQLDecimal(text); }
QString formatCpfCnpj(const QString& text) { return FormatCpfCnpj(text); }

}  // namespace LocalKernel
