#pragma once
// The RTD registration stamp: raw text for a matrix printer in the ANSI code
// page, framed by the PC character set's double lines, with ESC/P print modes.
// It differs from the recognition stamp of the notes and is kept apart.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

struct RtdStampData {
  int numero = 0;
  int livro = 0;
  int folhai = 0;
  QString folhaiLado;
  int folhaf = 0;
  QString folhafLado;
  QDate data;
  QString razao;         // CADGRLRZO
  QString cnpj;          // CADGRLCNP
  QString fone;          // CADGRLFAX
  QString cidade;        // CADGRLCID
  QString subscrevente;  // the signer answered at the desk
};

namespace RtdStamp {
// The refusal of a registration that cannot be stamped (texts as stored: the
// date, book and pages of the row), or an empty text.
QString refusal(const QString& data, const QString& livro, const QString& folhai, const QString& folhaf);
// The body sentence before it loses its accents and is justified.
QString bodyText(const RtdStampData& d);
// The justified body lines of 40 characters.
QStringList bodyLines(const RtdStampData& d);
// Every byte sent to the printer.
QByteArray bytes(const RtdStampData& d);
}  // namespace RtdStamp
