#pragma once
// The attendance search: the statement that finds attendances in one of five
// places within a period, with each one's debit and what is validly paid,
// and the numbering of a budget from the search.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/db/DbResult.h"

class DbConnection;
class QTextDocument;

namespace AttendanceSearch {

// The places of "Local da Busca", in the order the window offers them.
enum class Place { Caixa, Atendimento, Cliente, CpfCnpj, Observacao };
QStringList placeNames();
// The place of a name of placeNames(); nothing for any other text.
std::optional<Place> placeOf(const QString& name);

struct Request {
  Place place = Place::Caixa;
  QString value;
  QDate de;
  QDate ate;  // the whole day is in the period
};

// The statement's text with the condition in place of every "xxxwherexxx".
extern const QString kTemplate;

// The condition: the place's comparison and the period. Values reach it only
// as literals quoted on the connection. Throws Exception with the message
// the window shows when the value cannot stand for the place (a cash
// register that is not a number).
QString condition(DbConnection& db, const Request& request);
QString statement(DbConnection& db, const Request& request);
// Runs the statement: id, atendimento, data, usuario, cliente,
// cliente_cpf_cnpj, observacao, vr_debito, vr_pago, newest first.
DbResult search(DbConnection& db, const Request& request);

// Gives the budget its number in one unit and returns the number; with
// moveToToday its date becomes the server's today in the same unit, unless
// another desk has numbered it meanwhile. An attendance that has a number
// keeps it (and its date). Throws the database's error; nothing changes then.
QString gerarAtendimento(DbConnection& db, int id, bool moveToToday);

// Recomputes the stored payment state and returns its code (0 when the
// database gives none).
int verificarPagamento(DbConnection& db, int id);

// "Atendimento n. …" and "Identificador n. …\rAtendimento n. …\rStatus PGTO: …"
QString numeroTexto(const QString& atendimento);
QString pagamentoTexto(int id, const QString& atendimento, int status);

// Whether a budget dated `data` must move to `hoje` before it is numbered.
bool precisaMoverData(const QDate& data, const QDate& hoje);

// Sets the whole document black and normal and the first occurrence of the
// text (letter case ignored) red and bold; returns where it starts, -1 when
// the text does not occur or is empty.
int destacarObservacao(QTextDocument& document, const QString& text);

}  // namespace AttendanceSearch
