#pragma once
// The deadline steps on "APONTADO" titles as plain logic: the lookup of a
// title by protocol with all its fees, the payment date rules, and the
// blocks of the confirmation's script (the title's update guarded by the
// state it was listed in, and its audit row).
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantHash>
#include <functional>

class DbConnection;
class DbResult;

namespace NoPrazo {
inline const QString kTag = QStringLiteral("/*ERRO_PRT_000003*/");
inline const QString kPagamento = QStringLiteral("PAGAMENTO");
inline const QString kDevolucao = QStringLiteral("DEVOLUÇÃO");
inline const QString kSustacao = QStringLiteral("SUSTAÇÃO");
inline const QString kNenhumSelecionado =
    QStringLiteral("    ATENÇÃO\r\r    Nenhum título selecionado, a operação será cancelada!");

// The list's fields 0 to 20 of the "APONTADO" title with that protocol
// number, "Custas" summed by the database.
QString sqlLookup(qint64 numero);
// The rows of a lookup as list rows: dates as QDate, amounts as decimal
// text, "Convenio" as bool, and "Total" = Custas + protested value.
QList<QVariantHash> linhas(const DbResult& r);
// Custas + protested value of a row, as decimal text.
QString total(const QVariantHash& row);
// The sum of the totals of rows, as decimal text.
QString somaTotal(const QList<QVariantHash>& rows);
// A title paid by its boleto owes what the boleto asked for: the row's total
// becomes the stored boleto amount and its fees what it holds beyond the
// protested value. A row without a boleto amount (empty or zero) is left as it is.
void pagoPeloBoleto(QVariantHash& row, const QString& valorBoleto);

// The first payment date: today, or the deadline once it has passed.
QDate dataPagamentoInicial(const QDate& hoje, const QDate& dataLimite);
// A payment date must lie between the notification and the deadline.
bool dataPagamentoValida(const QDate& d, const QDate& notificacao, const QDate& limite);
QString mensagemDataPagamento(const QVariantHash& row);
// "Título ainda não notificado!" applies: no notification, or one before the entry.
bool naoNotificado(const QVariantHash& row);

// One block of the confirmation's script for a row of the selection. The
// update only acts on a title still in the state it was listed in; when
// another desk changed it meanwhile the block fails and so does the script.
QString bloco(const QString& operacao, const QVariantHash& row, const QString& usuario,
              const std::function<QString(const QString&)>& quote);
// The whole script of a confirmation (seals of a suspension included).
QString script(DbConnection& db, const QString& operacao, const QList<QVariantHash>& rows, const QString& usuario);

QString data(const QVariant& v);  // "dd/MM/yyyy" or empty
QString numero(const QVariant& v);  // "000000"
}  // namespace NoPrazo
