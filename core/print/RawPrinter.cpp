/*
 * Delivers a job's bytes unchanged, either to a CUPS queue or to the end of a file. OpenRawPrinter
 * asks the replaceable factory in RawPrinterSeam for a printer by name, and the caller then uses
 * send, which reports failure by false and an optional error text.
 */
#include "core/print/RawPrinter.h"

#include <cups/cups.h>

#include <QFile>

CupsRawPrinter::CupsRawPrinter(QString queue) : queue_(std::move(queue)) {}

// Creates the job, streams one document into it and closes it; success needs all of these steps.
// The null check on error lets a caller pass none.
bool CupsRawPrinter::send(const QByteArray& bytes, const QString& title, QString* error) {
  QByteArray queue = queue_.toLocal8Bit();
  if (queue.isEmpty()) {
    const char* def = cupsGetDefault();
    if (!def) {
      if (error) *error = QStringLiteral("Nenhuma impressora padrão configurada.");
      return false;
    }
    queue = def;
  }
  const QByteArray name = title.toUtf8();
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), 0, nullptr);
  if (job <= 0) {
    if (error) *error = QString::fromUtf8(cupsLastErrorString());
    return false;
  }
  bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), CUPS_FORMAT_RAW, 1) ==
            HTTP_STATUS_CONTINUE;
  // Skipped when the document could not be started.
  ok = ok && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
  // The document is closed even after a failed write, so the queue does not keep a half job open.
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) == IPP_STATUS_OK;
  if (!(ok && finished)) {
    if (error) *error = QString::fromUtf8(cupsLastErrorString());
    // Withdraws the job, so a partly sent stamp is not left in the queue.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return false;
  }
  return true;
}

FileRawPrinter::FileRawPrinter(QString path) : path_(std::move(path)) {}

bool FileRawPrinter::send(const QByteArray& bytes, const QString&, QString* error) {
  QFile f(path_);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
    if (error) *error = f.errorString();
    return false;
  }
  // The flush pushes buffered bytes out now, so a write error shows here and not unnoticed when
  // the file closes.
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

RawPrinterFactory& RawPrinterSeam() {
  static RawPrinterFactory factory = [](const QString& name) -> std::unique_ptr<IRawPrinter> {
    // Drops the five characters of the prefix: "file:/tmp/x.prn" opens "/tmp/x.prn".
    if (name.startsWith(QLatin1String("file:"))) return std::make_unique<FileRawPrinter>(name.mid(5));
    if (name.startsWith(QLatin1Char('/'))) return std::make_unique<FileRawPrinter>(name);
    return std::make_unique<CupsRawPrinter>(name);
  };
  return factory;
}

std::unique_ptr<IRawPrinter> OpenRawPrinter(const QString& name) { return RawPrinterSeam()(name); }
