#pragma once
// The protocol books of the title and entity registries: the registrations
// that a run takes, their checks written as the "PrintHTML.htm" page, and the
// book lines (one per registration and one closing line per day) appended to
// tb_rtd_a_protocolo or tb_rpj_a_protocolo.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/books/TLivro.h"

class DbConnection;

namespace RegistryBook {

enum class Book { RTD, RPJ };

struct Registro {
  int protocolo = 0;
  QDate data;
  QString natureza;
  QString apresentante;
  QString livros;  // the book reference text
  QString local;   // "RTD" or "RPJ"
  QString tipo;
};

// "B-00012 FL.034V-035": prefix, book in five digits, " FL.", first leaf in
// three digits with its side, "-", last leaf in three digits with its side.
// Empty book and first leaf count as 0; without a last leaf there is no
// reference (an empty text).
QString referencia(const QString& prefix, const QString& livro, const QString& folhai, const QString& folhaiLado,
                   const QString& folhaf, const QString& folhafLado);

struct Falta {
  QString local;
  QDate data;
  int protocolo = 0;
  QString cell;  // the fault's table cell
};
// Content checks of every registration and the protocol sequence; rtdBook:
// a notification needs no book reference.
QList<Falta> check(const QList<Registro>& registros, bool rtdBook);
// The lines of the check page.
QStringList checkPage(const QList<Falta>& faltas);

// The closing line of a day; count 0 is a business day without registrations.
QString closingText(int count, const QString& city, const QDate& day);

struct Settings {
  bool bothSides = false;  // "RTDPRTUVR"
  QString city;            // "CADGRLCID"
};

// Whether the two registries keep one protocol ("RTDRPJUNI" is "SIM"; a
// missing setting is "NÃO").
bool unified(DbConnection& db);
// The registrations the next run of the book takes, in book order, as the
// book stands now; today is the server's date. With one common protocol the
// RTD book takes the RPJ registrations up to the day before yesterday.
QList<Registro> registrations(DbConnection& db, Book book);

struct Line {
  int numero = 0;
  int livro = 0, folha = 0, folhan = 0;
  bool verso = false;
  QDate data;
  QString apresentante, especie, outrosLivros, origem;
  bool closing = false;
};
// Book lines from the last line's position; every day between two
// registrations is closed, and the last day of the run too, since all of
// its days lie before today.
QList<Line> number(TLivro livro, const QList<Registro>& registros, const QString& city,
                   const std::function<bool(const QDate&)>& isHoliday);

// Appends the lines of the registrations after the book's last line, under
// the book's lock and in one transaction; returns the number of lines.
int run(DbConnection& db, Book book, const Settings& settings);
// Deletes the book's lines after the date, committed by itself.
void reset(DbConnection& db, Book book, const QDate& after);

}  // namespace RegistryBook
