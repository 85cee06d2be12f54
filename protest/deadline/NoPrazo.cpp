/*
 * Builds the SQL and holds the rules for titles in the state APONTADO, without touching a window.
 * sqlLookup feeds linhas, which turns each result row into a hash with lower-case keys and a
 * computed total; callers add the payment date or the suspension's date and seal, and script turns
 * the rows into one text with a guarded update and an audit entry per title. Amounts travel as
 * decimal text and become Money only for arithmetic. script runs nothing itself: its caller
 * executes the text.
 */
#include "protest/deadline/NoPrazo.h"

#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"
#include "core/kernel/Money.h"
#include "protest/record/Auditoria.h"
#include "protest/worklist/FeeTerms.h"

namespace NoPrazo {
namespace {
// A null, blank or unreadable amount counts as zero, so a row without fees still gets a total and
// pagoPeloBoleto treats a missing boleto amount as no boleto.
Money dinheiro(const QVariant& v) {
  const std::optional<Money> m = Money::parseDecimal(v.toString().trimmed());
  return m ? *m : Money();
}

const QStringList kDatas = {QStringLiteral("data"),          QStringLiteral("ap_notdata"), QStringLiteral("ap_notar_envio"),
                            QStringLiteral("ap_datalimite"), QStringLiteral("dv_data")};
}  // namespace

// The state condition makes a title that is already paid or suspended return no row. AP_DataLimite
// is derived from the notification date by a database function on each lookup. The arg call binds
// only to the last literal, so a percent sign in the fee expression is not taken as a placeholder.
QString sqlLookup(qint64 numero) {
  return QStringLiteral(
             "SELECT t.id AS Id, t.numero AS Numero, t.data AS Data, t.tit_especie_sigla AS Tit_Especie_Sigla, "
             "t.tit_numero AS Tit_Numero, t.tit_valorprotestado AS Tit_valorProtestado, t.dev_cpf_cnpj AS Dev_Cpf_Cnpj, "
             "t.dev_nome AS Dev_Nome, t.apres_cpf_cnpj AS Apres_Cpf_Cnpj, t.ap_notforma AS AP_NotForma, "
             "t.ap_notdata AS AP_NotData, t.ap_notar_envio AS AP_NotAr_Envio, "
             "sistema_funcoes_IncDiaUtil(t.ap_notdata, 3) AS AP_DataLimite, t.dv_data AS DV_Data, "
             "t.custas_vrsacrescimo AS Custas_VRSAcrescimo, t.situacao AS situacao, t.proc_ds_vrsvalor AS proc_ds_vrsvalor, "
             "t.proc_eletronico AS proc_eletronico, t.ap_seloaux AS ap_seloaux,\n"
             "EXISTS (SELECT 1 FROM tb_protesto_apresentantes p WHERE p.CPF_CNPJ = t.apres_cpf_cnpj AND p.pg_da = 'SIM') "
             "AS Convenio,\n") +
         FeeTerms::sql(FeeTerms::noPrazoCustas()) +
         QStringLiteral(" AS Custas\nFROM tb_protesto t WHERE t.numero = %1 AND t.situacao = 'APONTADO' "
                        "ORDER BY t.data, t.numero")
             .arg(numero);
}

QList<QVariantHash> linhas(const DbResult& r) {
  QList<QVariantHash> out;
  for (int i = 0; i < r.rowCount(); ++i) {
    QVariantHash h;
    for (int c = 0; c < r.columnCount(); ++c) {
      const QString f = r.column(c).name.toLower();
      // The key is kept with an empty value, which later reads as an invalid date or a zero
      // amount.
      if (r.isNull(i, c)) {
        h.insert(f, QVariant());
        continue;
      }
      const QString t = r.text(i, c);
      // Only the ten characters of the date are parsed, because ISODate would refuse a text that
      // goes on with a time.
      if (kDatas.contains(f)) h.insert(f, QDate::fromString(t.left(10), Qt::ISODate));
      else if (f == QLatin1String("id") || f == QLatin1String("numero")) h.insert(f, t.toLongLong());
      else if (f == QLatin1String("convenio")) h.insert(f, t == QLatin1String("1"));
      else h.insert(f, t);
    }
    h.insert(QStringLiteral("total"), total(h));
    out << h;
  }
  return out;
}

QString total(const QVariantHash& row) {
  return (dinheiro(row.value(QStringLiteral("custas"))) + dinheiro(row.value(QStringLiteral("tit_valorprotestado"))))
      .toDecimalText(4);
}

// Adds fees and protested value afresh from each row instead of reading its stored total, so a row
// whose custas change moves the sum as well.
QString somaTotal(const QList<QVariantHash>& rows) {
  Money s;
  for (const QVariantHash& r : rows)
    s += dinheiro(r.value(QStringLiteral("custas"))) + dinheiro(r.value(QStringLiteral("tit_valorprotestado")));
  return s.toDecimalText(4);
}

// The fees take up the difference so that the row's total and somaTotal agree: a boleto of 150 on
// a protested value of 120 leaves custas 30 and total 150, and adding the two parts again gives
// 150.
void pagoPeloBoleto(QVariantHash& row, const QString& valorBoleto) {
  const Money boleto = dinheiro(valorBoleto);
  if (boleto.isZero()) return;
  row.insert(QStringLiteral("custas"), (boleto - dinheiro(row.value(QStringLiteral("tit_valorprotestado")))).toDecimalText(4));
  row.insert(QStringLiteral("total"), boleto.toDecimalText(4));
}

// With the deadline on the 10th, today the 8th gives the 8th and today the 12th gives the 10th.
// Without a valid deadline, today is kept.
QDate dataPagamentoInicial(const QDate& hoje, const QDate& dataLimite) {
  return dataLimite.isValid() && hoje > dataLimite ? dataLimite : hoje;
}

// Both end days are accepted. All three dates must be valid, so a title without a notification
// date accepts no payment date.
bool dataPagamentoValida(const QDate& d, const QDate& notificacao, const QDate& limite) {
  return d.isValid() && notificacao.isValid() && limite.isValid() && d >= notificacao && d <= limite;
}

QString mensagemDataPagamento(const QVariantHash& row) {
  return QStringLiteral("    ATENÇÃO - Título nº. [") + numero(row.value(QStringLiteral("numero"))) +
         QStringLiteral("]\r\r    A data de pagamento deverar ser maior ou igual a data da notificação (") +
         data(row.value(QStringLiteral("ap_notdata"))) +
         QStringLiteral(") e menor ou igual a data limite para pagamento (") +
         data(row.value(QStringLiteral("ap_datalimite"))) + QStringLiteral(").");
}

// A notification on the day of entry counts; only an earlier one is treated as missing.
bool naoNotificado(const QVariantHash& row) {
  const QDate n = row.value(QStringLiteral("ap_notdata")).toDate();
  return !n.isValid() || row.value(QStringLiteral("data")).toDate() > n;
}

QString data(const QVariant& v) {
  const QDate d = v.toDate();
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString numero(const QVariant& v) { return QStringLiteral("%1").arg(v.toLongLong(), 6, 10, QChar(u'0')); }

// A lookup does not supply pg_data, st_data or st_selo, so the caller must have put the one its
// operation needs into the row. An operation other than the three known ones gives an empty text.
QString bloco(const QString& operacao, const QVariantHash& row, const QString& usuario,
              const std::function<QString(const QString&)>& quote) {
  const QString id = quote(QString::number(row.value(QStringLiteral("id")).toLongLong()));
  const QString num = numero(row.value(QStringLiteral("numero")));
  auto iso = [&](const char* f) { return quote(row.value(QString::fromLatin1(f)).toDate().toString(Qt::ISODate)); };
  QString update, descricao;
  TAuditoriaTexto detalhe;
  if (operacao == kPagamento) {
    update = QStringLiteral("UPDATE tb_protesto SET situacao = ") + quote(QStringLiteral("PAGO")) +
             QStringLiteral(", pg_data = ") + iso("pg_data") + QStringLiteral(" WHERE id = ") + id +
             QStringLiteral(" AND situacao = 'APONTADO';");
    descricao = QStringLiteral("PROCESSO - Receber Pagamento");
    detalhe.linha(QStringLiteral("Situação"), QStringLiteral("APONTADO"), QStringLiteral("PAGO"))
        .linha(QStringLiteral("Pagamento [Data]"), QString(), data(row.value(QStringLiteral("pg_data"))));
  } else if (operacao == kDevolucao) {
    // The return is set for the title's own deadline. The state stays APONTADO here, so the test
    // for a null dv_data is what stops a second scheduling.
    update = QStringLiteral("UPDATE tb_protesto SET dv_data = ") + iso("ap_datalimite") + QStringLiteral(" WHERE id = ") +
             id + QStringLiteral(" AND situacao = 'APONTADO' AND dv_data IS NULL;");
    descricao = QStringLiteral("PROCESSO - Agendar devolução de título");
    detalhe.linha(QStringLiteral("Devolução[Data]"), QString(), data(row.value(QStringLiteral("ap_datalimite"))));
  } else if (operacao == kSustacao) {
    const QString selo = row.value(QStringLiteral("st_selo")).toString();
    update = QStringLiteral("UPDATE tb_protesto SET situacao = ") + quote(QStringLiteral("SUSTADO")) +
             QStringLiteral(", st_data = ") + iso("st_data") + QStringLiteral(", st_selo = ") + quote(selo) +
             QStringLiteral(" WHERE id = ") + id + QStringLiteral(" AND situacao = 'APONTADO';");
    descricao = QStringLiteral("PROCESSO - Sustação Judicial de Título");
    detalhe.linha(QStringLiteral("Sustação[Data]"), QString(), data(row.value(QStringLiteral("st_data"))))
        .linha(QStringLiteral("Sustação[Selo]"), QString(), selo);
  } else {
    return QString();
  }
  const QString aviso = QStringLiteral("O título nº. ") + num +
                        QStringLiteral(" foi alterado em outra estação; a operação não foi gravada.");
  // ROW_COUNT() reports on the statement just before it, so the test must stay directly after the
  // update and ahead of the audit insert. If title 42 was changed elsewhere, the update touches 0
  // rows, the SIGNAL raises an error naming 000042 and the audit row is not written.
  return QStringLiteral("BEGIN NOT ATOMIC\r  ") + update +
         QStringLiteral("\r  IF ROW_COUNT() <> 1 THEN\r    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = ") + quote(aviso) +
         QStringLiteral(";\r  END IF;\r  ") +
         Auditoria::insertSql(quote, usuario, descricao,
                              quote(QString::number(row.value(QStringLiteral("numero")).toLongLong())), detalhe.texto()) +
         QStringLiteral("\rEND;");
}

QString script(DbConnection& db, const QString& operacao, const QList<QVariantHash>& rows, const QString& usuario) {
  auto quote = [&db](const QString& s) { return db.quote(s); };
  QStringList out;
  for (const QVariantHash& r : rows) {
    out << bloco(operacao, r, usuario, quote);
    if (operacao == kSustacao) {
      // The suspension's seal is used in the same unit as the title.
      SealUse use;
      use.local = QStringLiteral("tb_protesto");
      use.numero = QString::number(r.value(QStringLiteral("numero")).toLongLong());
      out << Seals::consumeSql(db, 5, {r.value(QStringLiteral("st_selo")).toString()}, use);
    }
  }
  return kTag + QStringLiteral("\r\n") + out.join(QStringLiteral("\r\n"));
}
}  // namespace NoPrazo
