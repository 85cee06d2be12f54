#include "protest/boleto/BoletoRemessaGravacao.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace {

QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }

QString ids(const QList<BoletoRemessaTitulo>& titulos) {
  QStringList l;
  for (const BoletoRemessaTitulo& t : titulos) l << QString::number(t.id);
  return l.join(u',');
}

// Everything up to the commit; the file is written, not yet under its name.
BoletoRemessaGravada umaVez(DbConnection& db, const BoletoRemessaPedido& p, std::unique_ptr<QSaveFile>& arquivo) {
  BoletoRemessaGravada g;
  // The lock: every file of every desk goes through this row.
  const DbResult lk = db.query(
      QStringLiteral("SELECT ultimo, CURDATE() FROM tb_protesto_boleto_sequencial WHERE id = 1 FOR UPDATE WAIT %1")
          .arg(BoletoRemessaGravacao::kEspera));
  if (lk.rowCount() == 0) throw Exception(QStringLiteral("Numeração das remessas de boletos não encontrada."));
  const qint64 ultimo = lk.text(0, 0).toLongLong();
  const QDate hoje = QDate::fromString(lk.text(0, 1).left(10), Qt::ISODate);

  QList<BoletoRemessaTitulo> titulos = p.titulos;
  if (p.remessa == 0) {
    // The number of the day is drawn for the date the stamps carry.
    const DbResult r = db.query(QStringLiteral(
        "SELECT IFNULL(MAX(ap_boleto_remessa), 0) + 1 FROM tb_protesto WHERE ap_boleto_emissao = CURDATE() FOR UPDATE"));
    g.remessa = r.text(0, 0).toInt();
    // A title another desk put into a remittance since it was listed stays out.
    if (!titulos.isEmpty()) {
      const DbResult livres = db.query(
          QStringLiteral("SELECT id FROM tb_protesto WHERE id IN (%1) AND (ap_boleto_remessa IS NULL OR "
                         "ap_boleto_remessa < 1) FOR UPDATE")
              .arg(ids(titulos)));
      QSet<int> l;
      for (int i = 0; i < livres.rowCount(); ++i) l.insert(livres.text(i, 0).toInt());
      QList<BoletoRemessaTitulo> ficam;
      for (const BoletoRemessaTitulo& t : titulos) {
        if (l.contains(t.id)) ficam << t;
        else
          g.mensagens << QStringLiteral("O título nº. ") + seis(t.numero) +
                             QStringLiteral(" já consta de outra remessa e será excluido desta.");
      }
      titulos = ficam;
    }
  } else {
    g.remessa = p.remessa;
  }

  g.sequencial = BoletoRemessaGravacao::proximoSequencial(ultimo, BoletoRemessa::SequencialDoDia(hoje, g.remessa));
  BoletoRemessaArquivo a = BoletoRemessa::Gerar(p.cedente, titulos, hoje, g.remessa, p.retificador, g.sequencial);
  g.mensagens << a.mensagens;
  g.incluidos = a.incluidos;
  // Every title was left out: nothing to send, nothing stored.
  if (g.incluidos.isEmpty()) {
    db.rollbackTransaction();
    g.remessa = 0;
    g.sequencial.clear();
    return g;
  }

  g.caminho = QDir(p.pasta).filePath(a.nome);
  arquivo = std::make_unique<QSaveFile>(g.caminho);
  QSaveFile& f = *arquivo;
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly) || f.write(a.bytes) != a.bytes.size())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(g.caminho) +
                    QStringLiteral(": ") + f.errorString());

  if (p.remessa == 0) db.exec(BoletoRemessaGravacao::scriptCarimbos(db, titulos, g.incluidos, g.remessa));
  // The sequence row is written by every file: two desks on two nodes of a
  // cluster conflict at commit, and the later one is repeated.
  db.exec(QStringLiteral("/*ERRO_PRT_000006*/\rUPDATE tb_protesto_boleto_sequencial SET ultimo = %1 WHERE id = 1")
              .arg(g.sequencial));
  if (p.antesDoCommit) p.antesDoCommit();
  return g;
}

}  // namespace

namespace BoletoRemessaGravacao {

QString proximoSequencial(qint64 ultimo, const QString& doDia) {
  const qint64 dia = doDia.toLongLong();
  return QStringLiteral("%1").arg(dia > ultimo ? dia : ultimo + 1, 7, 10, QChar(u'0'));
}

QString scriptCarimbos(DbConnection& db, const QList<BoletoRemessaTitulo>& titulos, const QList<int>& incluidos,
                       int remessa) {
  const QSet<int> dentro(incluidos.begin(), incluidos.end());
  QStringList s;
  for (const BoletoRemessaTitulo& t : titulos) {
    if (!dentro.contains(t.id)) continue;
    s << QStringLiteral(
             "UPDATE tb_protesto SET ap_boleto_remessa = %1, ap_boleto_emissao = CURDATE(), ap_boleto_vencimento = %2, "
             "ap_boleto_valor = %3 WHERE id = %4 AND (ap_boleto_remessa IS NULL OR ap_boleto_remessa < 1);")
             .arg(remessa)
             .arg(db.quote(t.dataLimite.toString(Qt::ISODate)), t.vrTotal.toDecimalText(2))
             .arg(t.id);
  }
  return QStringLiteral("/*ERRO_PRT_000006*/\r") + s.join(QStringLiteral("\r"));
}

BoletoRemessaGravada gravar(DbConnection& db, const BoletoRemessaPedido& pedido) {
  std::unique_ptr<QSaveFile> f;
  BoletoRemessaGravada g;
  WriteRetry::Options o;
  o.retryLockWait = false;
  try {
    g = WriteRetry::run(
        db,
        [&] {
          f.reset();
          return umaVez(db, pedido, f);
        },
        o);
  } catch (const EDatabaseError& e) {
    if (e.code() == WriteRetry::kLockWaitTimeout)
      throw Exception(QStringLiteral("Outra estação está gerando uma remessa de boletos. Aguarde o término e tente "
                                     "novamente."));
    throw Exception(e.message());
  }
  if (!f) return g;  // every title was left out
  // Only now the file takes its name; the temporary one is gone either way.
  if (!f->commit()) {
    const QString erro = f->errorString();
    if (pedido.remessa == 0) {
      // Give the titles back, so that no stamp stands without its file.
      try {
        db.executeUnit(QStringLiteral("/*ERRO_PRT_000006*/\rUPDATE tb_protesto SET ap_boleto_remessa = NULL, "
                                      "ap_boleto_emissao = NULL, ap_boleto_vencimento = NULL, ap_boleto_valor = NULL "
                                      "WHERE ap_boleto_emissao = CURDATE() AND ap_boleto_remessa = %1")
                           .arg(g.remessa));
      } catch (const std::exception&) {
      }
    }
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(g.caminho) +
                    QStringLiteral(": ") + erro);
  }
  return g;
}

}  // namespace BoletoRemessaGravacao
