// The SASE listing's own real-estate tables: an office database that still
// holds rows in them gets them moved into the registry's protocol and act
// tables by the schema step, once, with nothing lost, and the tables go.
#include <QFile>
#include <QTest>

#include "common/SourceTree.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"

namespace {
const QString kStep = QStringLiteral("real_estate/schema/175_ri_sase_caixa.sql");
const QString kOld = QStringLiteral("real_estate/schema/030_ri_sase.sql");
}  // namespace

class TestSaseRealEstateMove : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;

  QString file(const QString& name) {
    QFile f(SourceTree::root() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
  }
  QString rows(const QString& sql) {
    const DbResult r = db_->query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
      QStringList cols;
      for (int j = 0; j < r.columnCount(); ++j) cols << (r.isNull(i, j) ? QStringLiteral("-") : r.text(i, j));
      out << cols.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(' '));
  }
  int last() { return db_->query(QStringLiteral("select last_insert_id()")).text(0, 0).toInt(); }
  QString standIns() {
    return rows(QStringLiteral("select count(*) from information_schema.tables where table_schema = database()"
                               " and table_name in ('tb_ri_01_protocolo', 'tb_ri_02_matriculas', 'tb_ri_02_matriculas_atos',"
                               " 'tb_ri_03_auxiliar', 'tb_ri_03_auxiliar_atos')"));
  }
  QString protocolos() {
    return rows(QStringLiteral("select numero, caixa_id, apres_cpf_cnpj from db_ri_01_protocolo order by numero"));
  }
  QString atos() {
    return rows(QStringLiteral("select x.livro, x.numero, p.numero, x.caixa_id, x.caixa_taxa_id from db_ri_01_protocolo_atos x"
                               " left join db_ri_01_protocolo p on p.id = x.db_ri_01_protocolo_id order by x.id"));
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    db_->setParams(params_);
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }

  void aNewDatabaseHasNoStandIns() { QCOMPARE(standIns(), QStringLiteral("0")); }

  void anOlderDatabaseHasItsRowsMovedOnce() {
    // The office as the version before the step left it.
    db_->exec(QStringLiteral("alter table db_ri_01_protocolo drop index ix_db_ri_01_protocolo_caixa, drop column caixa_id;"
                             "alter table db_ri_01_protocolo_atos drop index ix_db_ri_01_protocolo_atos_caixa,"
                             " drop index ix_db_ri_01_protocolo_atos_taxa, drop column caixa_id, drop column caixa_taxa_id;"
                             "delete from sistema_schema_aplicados where arquivo = %1;")
                  .arg(db_->quote(kStep)));
    const QString old = file(kOld);
    QVERIFY(!old.isEmpty());
    db_->exec(old);
    QCOMPARE(standIns(), QStringLiteral("5"));
    // An entry the registry holds, and the listing's rows: the same entry,
    // a new one, one charged without a number; acts naming an entry that
    // only the act knows.
    db_->exec(QStringLiteral("insert into db_ri_01_protocolo (numero, apres_cpf_cnpj) values (7000, '11111111111');"
                             "insert into tb_ri_01_protocolo (numero, caixa_id, apres_cpf_cnpj) values"
                             " (7000, 900, '22222222222'), (7001, null, '33333333333'), (null, 901, '44444444444');"
                             "insert into tb_ri_02_matriculas (numero) values (8100)"));
    const int matricula = last();
    db_->exec(QStringLiteral("insert into tb_ri_03_auxiliar (numero) values (8200)"));
    const int auxiliar = last();
    db_->exec(QStringLiteral("insert into tb_ri_02_matriculas_atos (indice, protocolo, caixa_id, caixa_taxa_id) values"
                             " (%1, 7001, 910, null), (%1, 7002, null, 911);"
                             "insert into tb_ri_03_auxiliar_atos (indice, protocolo, caixa_id, caixa_taxa_id) values"
                             " (%2, 7000, 920, 921)")
                  .arg(matricula)
                  .arg(auxiliar));

    QCOMPARE(SchemaLoader::updateSchema(*db_, params_.database, SourceTree::root()), QStringList{kStep});
    QCOMPARE(standIns(), QStringLiteral("0"));
    const QString wantProtocolos = QStringLiteral(
        "7000|900|11111111111 7001|-|33333333333 7002|-|- 7003|901|44444444444");
    const QString wantAtos = QStringLiteral("0|8100|7001|910|- 0|8100|7002|-|911 1|8200|7000|920|921");
    QCOMPARE(protocolos(), wantProtocolos);
    QCOMPARE(atos(), wantAtos);
    // The next entry numbered by the registry comes after the moved ones.
    db_->exec(QStringLiteral("insert into db_ri_01_protocolo (apres_cpf_cnpj) values ('55555555555')"));
    QCOMPARE(rows(QStringLiteral("select numero from db_ri_01_protocolo where apres_cpf_cnpj = '55555555555'")),
             QStringLiteral("7004"));
    db_->exec(QStringLiteral("delete from db_ri_01_protocolo where numero = 7004"));

    // Once: the tool applies nothing more, and the step run by hand again
    // (stand-ins gone) moves nothing.
    QCOMPARE(SchemaLoader::updateSchema(*db_, params_.database, SourceTree::root()), QStringList());
    db_->exec(file(kStep));
    QCOMPARE(standIns(), QStringLiteral("0"));
    QCOMPARE(protocolos(), wantProtocolos);
    QCOMPARE(atos(), wantAtos);
  }

  void aStepStoppedBeforeTheDropMovesNothingTwice() {
    // The stand-ins back with rows already moved, as a run cut off before
    // its drop leaves them.
    db_->exec(file(kOld));
    db_->exec(QStringLiteral("insert into tb_ri_01_protocolo (numero, caixa_id, apres_cpf_cnpj) values"
                             " (7000, 900, '22222222222'), (null, 901, '44444444444');"
                             "insert into tb_ri_02_matriculas (numero) values (8100)"));
    const int matricula = last();
    db_->exec(QStringLiteral("insert into tb_ri_02_matriculas_atos (indice, protocolo, caixa_id) values (%1, 7001, 910)")
                  .arg(matricula));
    const QString before = protocolos() + QLatin1Char('/') + atos();
    db_->exec(file(kStep));
    QCOMPARE(standIns(), QStringLiteral("0"));
    QCOMPARE(protocolos() + QLatin1Char('/') + atos(), before);
  }
};

QTEST_GUILESS_MAIN(TestSaseRealEstateMove)
#include "tst_SaseRealEstateMove.moc"
