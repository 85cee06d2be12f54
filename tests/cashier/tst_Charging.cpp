// Charging of the modules' acts: the pending acts of every sector with their
// amounts, the posting as one attendance with its stamps, its failure, two
// desks on the same acts, and the window.
#include "SourceTree.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <thread>

#include "ClusterDesks.h"
#include "FailureOf.h"
#include "FocusKeys.h"
#include "cashier/charging/ChargePosting.h"
#include "cashier/charging/ChargeStamps.h"
#include "cashier/charging/PendingActs.h"
#include "cashier/charging/uAtd_Faturado.h"
#include "core/LoginFixture.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/DialogScript.h"

using namespace Charging;
using namespace Qt::StringLiterals;

namespace {
// The limit date of the fixture: a Thursday.
const QDate kLimit(2026, 12, 10);

// Flattens a listed act into one comparable string, in the column order noted above
// pendingActsWithTheirAmounts_data. The date keeps only day and month, so a wrong year would not
// show here.
QString lineOf(const PendingAct& a) {
  // An act without amounts gives empty text in the amount columns and the total, which keeps "no
  // fee found" apart from a fee of 0.00. The pointer to member picks which of the six amounts to
  // print.
  auto m = [&](Money FeeAmounts::*f) { return a.amounts ? ((*a.amounts).*f).toDecimalText(2) : QString(); };
  return QStringList{a.servico,
                     a.codigo ? QString::number(*a.codigo) : QString(),
                     a.data.toString(QStringLiteral("dd/MM")),
                     a.seloSerie,
                     a.nOrdem,
                     m(&FeeAmounts::emolumento),
                     m(&FeeAmounts::fermoju),
                     m(&FeeAmounts::selo),
                     m(&FeeAmounts::faadep),
                     m(&FeeAmounts::frmmp),
                     m(&FeeAmounts::iss),
                     a.amounts ? a.total().toDecimalText(2) : QString()}
      .join(QLatin1Char('|'));
}
}  // namespace

// The tests share one schema for the whole run. The fee catalogue is loaded once, while the acts
// are rebuilt before each test, so a test may charge acts freely but must leave the catalogue and
// the stored functions as it found them.
class TestCharging : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Owns the connection that the charging code runs on. It is created in initTestCase and dropped
  // before the schema goes, so db() may only be used between the two.
  std::unique_ptr<Tsist_DModule> dm_;
  // A second session beside the one under test. It writes the fixtures and reads the results back,
  // so the checks see what a posting committed and not what its own session still holds open.
  DbConnection admin_{QStringLiteral("fixture")};
  // Id of the cashier created in initTestCase. post() puts it in the header, and it must come back
  // as execucao_usuario on the items.
  int user_ = 0;

  DbConnection& db() { return dm_->DATABASE; }
  void exec(const QString& sql) { admin_.exec(sql); }
  QString scalar(const QString& sql) { return LoginFixture::scalar(admin_, sql); }

  // One catalogue row valid through 2026; rates 4 % FAADEP, 5 % ISS, 2 % FRMMP.
  void ato(const QString& ref, int codigo, const QString& emol, const QString& ferm, const QString& ferc,
           const QString& ini = "0", const QString& fim = "9999999999", const QString& intervalo = "0",
           const QString& valor = "0", const QString& maximo = "0", const QString& validade = "2026-12-31") {
    // The chained calls fill the placeholders from the lowest number up: %1 is the last valid day,
    // %2 the code, %3 to %9 the seven values of the third call, %10 and %11 the step value and its
    // maximum. %3 occurs twice, so the reference doubles as the short description. Reordering the
    // calls would shift values into the wrong columns.
    exec(QStringLiteral(
             "insert into caixa_atos (data_inicial, data_final, codigo, referencia, descricao_abreviada, valor_emolumento,"
             " valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final,"
             " acrescimo_intervalo, acrescimo_valor, acrescimo_maximo) values ('2026-01-01', '%1', %2, '%3', '%3', %4, %5, %6,"
             " 0.04, 0.05, 0.02, %7, %8, %9, %10, %11)")
             .arg(validade)
             .arg(codigo)
             .arg(ref, emol, ferm, ferc, ini, fim, intervalo)
             .arg(valor, maximo));
  }

  // The expected rows further down are worked out from these figures. For XX2006 the 10.00 gives
  // 0.40 FAADEP, 0.50 ISS and 0.20 FRMMP; with 0.50 and the seal of 1.00 the total is 12.60.
  // Changing a price here changes every row that uses the reference.
  void catalogue() {
    exec(QStringLiteral("delete from caixa_atos"));
    ato("XX2006", 2006, "10", "0.50", "1");
    ato("XX5023", 5023, "5", "0.25", "0");
    ato("XX2001", 2001, "4", "0.20", "1.50");
    ato("XX2021", 2021, "8", "0.40", "1.50");
    // Two rows share one reference and are told apart by the value range. The entry of 500 falls
    // under code 4001 at 20.00 and the one of 2500 under code 4002 at 30.00.
    ato("DSTPRT", 4001, "20", "1", "2", "0", "1000");
    ato("DSTPRT", 4002, "30", "1.50", "2", "1000.01", "9999999999");
    ato("PRTAPT", 3001, "12", "0.60", "1.20");
    ato("XX6012", 6012, "6", "0.30", "0");
    ato("PRTEDT", 3002, "9", "0.45", "0");
    ato("PRTPRT", 3003, "15", "0.75", "1.20");
    ato("XX1006", 1006, "3", "0.15", "0");
    ato("PRTCAN", 3004, "11", "0.55", "1.20");
    // No longer valid on the limit date: a return itself is not listed.
    ato("PRTDVL", 3005, "11", "0.55", "1.20", "0", "9999999999", "0", "0", "0", "2026-11-30");
    ato("PRTNEG", 3007, "7", "0.35", "1.20");
    // A step value with an interval of 0 is charged per extra page and not per value range: the
    // positive certificate of two titles comes to 10 + 2 = 12.00.
    ato("PRTPOS", 3009, "10", "0.50", "1.20", "0", "9999999999", "0", "2");
    ato("PRT2VI", 3008, "8", "0.40", "1.20", "0", "9999999999", "0", "1");
    // The step is applied in proportion, not by whole steps: 1234.56 / 1000 * 10 = 12.3456 on top
    // of 50. The fifth argument from the end of the data is the interval, followed by the step
    // value and its maximum of 100.
    ato("RTDREG", 5001, "50", "2.50", "3", "0", "9999999999", "1000", "10", "100");
    ato("RTDPRN", 5002, "4", "0.20", "0");
    ato("XX6011", 6011, "7", "0.35", "1.50");
    ato("XX6015", 6015, "5", "0.25", "1.50");
    ato("RPJREG", 5101, "40", "2", "3");
    ato("RPJAVB", 5102, "20", "1", "3");
    ato("XX5026", 5026, "2", "0.10", "0");
  }

  // Runs before each test and each data row. Ids are fixed because the tests look rows up by them,
  // so the tables have to be emptied first or the inserts would collide with the previous round.
  void acts() {
    // The attendances and items are cleared too, which is what lets the tests count them from
    // zero.
    for (const char* t : {"tb_notas_autografo", "tb_notas_autografo_recs", "tb_pt_distribuicao", "tb_protesto",
                          "tb_protesto_certidoes", "tb_rtd_b_registro", "tb_rtd_b_registro_partes",
                          "tb_rtd_b_registro_ocorrencia", "tb_rpj_b_registro", "caixa_mov_itens", "caixa_mov_atendimento"})
      exec(QStringLiteral("delete from ") + QLatin1String(t));
    // Notes: MARIA's card with every kind of act, JOÃO's public-sign card, a
    // card already charged and a recognition after the limit.
    exec(u"insert into tb_notas_autografo (id, numero, nome, cpf_cnpj, tipo, dtabertura, selo_dg, cx, cx_dg) values"
         " (1, 101, ' MARIA SILVA ', '111.444.777-35', 'COMUM', '2026-12-01 09:00', 'DG0001', null, null),"
         " (2, 102, 'JOÃO SOUZA', '529.982.247-25', 'SINAL PÚBLICO', '2026-11-20 10:00', 'DG0002', null, null),"
         " (3, 103, 'PEDRO', '', 'COMUM', '2026-11-01 10:00', '', 5, 6)"_s);
    // Row 12 falls at 18:00 on the limit date and is still listed, while row 14 at 08:00 the next
    // day is not: the limit takes in its whole day. Row 13 yields two acts, the DUT itself and its
    // search.
    exec(u"insert into tb_notas_autografo_recs (id, firma_id, data, forma, selo) values"
         " (11, 1, '2026-12-09 15:00', 'SEMELHANÇA', 'RS0001'),"
         " (12, 1, '2026-12-10 18:00', 'AUTENTICIDADE', 'RA0001'),"
         " (13, 1, '2026-12-05 11:00', 'DUT', 'DU0001'),"
         " (14, 1, '2026-12-11 08:00', 'SEMELHANÇA', 'RS0002'),"
         " (15, 2, '2026-12-02 08:00', 'SINAL PÚBLICO', 'RS0003')"_s);
    // Distribution: two entries of BANCO ALFA in both bands, one whose
    // distribution is charged, and one CDA entry.
    exec(u"insert into tb_pt_distribuicao (id, apres_nome, apres_cpf_cnpj, tit_especie_sigla, proc_ds_data, proc_ds_selo,"
         " tit_vr_saldo, cx_ds, cx_dg) values"
         " (501, 'BANCO ALFA', '11.222.333/0001-81', 'DMI', '2026-12-03', 'DS0001', 500, null, null),"
         " (502, 'BANCO ALFA ', '11.222.333/0001-81', 'DMI', '2026-12-04', '', 2500, null, null),"
         " (503, 'BANCO ALFA', '11.222.333/0001-81', 'CDA', '2026-12-04', 'DS0003', 100, null, null),"
         " (504, 'BANCO ALFA', '11.222.333/0001-81', 'DMI', '2026-12-10', 'DS0004', 100, 77, null)"_s);
    // Protest: an entry on the limit date, a cancelled protest with an
    // edital, a return, and a paid CDA title.
    exec(u"insert into tb_protesto (id, numero, data, tit_especie_sigla, tit_valorprotestado, situacao, apres_nome,"
         " apres_cpf_cnpj, dev_nome, dev_cpf_cnpj, ap_selo, ap_selodg, ap_notforma, ap_notdata, pt_data, pt_selo,"
         " pt_selo_digitalizacao, ca_data, ca_selo, ca_selodg, dv_data, dv_selo, dv_selodg, pg_data,"
         " cx_ap, cx_apdg, cx_nt) values"
         " (21, 1001, '2026-12-10', 'DMI', 1000, 'APONTADO', 'CREDOR BETA', '11.222.333/0001-81', 'DEV UM', '111.444.777-35',"
         "  'AB000123', 'DG0123', 'PESSOAL', '2026-12-10', null, null, null, null, null, null, null, null, null, null,"
         "  null, null, null),"
         " (22, 1002, '2026-11-01', 'DMI', 1000, 'CANCELADO', 'CREDOR BETA', '11.222.333/0001-81', 'DEV DOIS', '529.982.247-25',"
         "  'AB000200', '', 'EDITAL', '2026-11-05', '2026-11-10', 'PT0001', 'PD0001', '2026-12-08', 'CA0001', 'CD0001',"
         "  null, null, null, null, 1, 2, 3),"
         " (23, 1003, '2026-11-02', 'DMI', 1000, 'DEVOLVIDO', 'CREDOR BETA', '11.222.333/0001-81', 'DEV UM', '111.444.777-35',"
         "  'AB000300', '', 'PESSOAL', '2026-11-03', null, null, null, null, null, null, '2026-12-07', 'DV0001', 'DD0001',"
         "  null, 4, 5, 6),"
         " (24, 1004, '2026-11-03', 'CDA', 500, 'PAGO', 'PROCURADORIA', '00.394.460/0058-87', 'DEV TRES', '111.444.777-35',"
         "  'AB000400', 'DG0400', 'PESSOAL', '2026-11-04', null, null, null, null, null, null, null, null, null, '2026-12-09',"
         "  null, null, null)"_s);
    // The first certificate covers ten years and gets a second search; the one of five years gets
    // a single search. The quantity of 2 on the positive is what adds its extra page.
    exec(u"insert into tb_protesto_certidoes (id, numero, cliente, cliente_cpf_cnpj, selo, data, tempo, tipo, qtde) values"
         " (31, 1, 'CLIENTE CERT', '111.444.777-35', 'CE0001', '2026-12-09', '10', 'Negativa', 0),"
         " (32, 2, 'CLIENTE CERT', '111.444.777-35', 'CE0002', '2026-12-09', '05', 'Positiva', 2),"
         " (33, 3, 'CLIENTE CERT', '111.444.777-35', 'CE0003', '2026-12-09', '00', '2ª Via', 0)"_s);
    // Title registry: a registration with seals, a notification with its
    // party, diligence and certificate, one without presenter, one eDUT.
    exec(u"insert into tb_rtd_b_registro (id, numero, protocolo, tipo, data, apres_nome, apres_cpf_cnpj, valor, selo,"
         " selo_digitalizacao, cx_pt) values"
         " (41, 301, 1, 'DIVERSOS', '2026-12-02', 'EMPRESA GAMA', '11.222.333/0001-81', 1234.56, 'RT0001', 'RD0001', null),"
         " (42, 302, 2, 'NOTIFICAÇÃO', '2026-12-03', 'EMPRESA GAMA', '11.222.333/0001-81', 0, '', '', 9),"
         " (43, 303, 3, 'DIVERSOS', '2026-12-04', null, null, 0, '', '', null),"
         " (44, 304, 4, 'eDUT', '2026-12-05', 'FULANO', '111.444.777-35', 0, 'RT0002', '', 10)"_s);
    // With the digitization of both marked as charged, registration 43 lists only its protocol,
    // and 44, whose protocol was already charged in the insert, lists only the registration.
    exec(u"update tb_rtd_b_registro set cx_dg = 11 where id in (43, 44)"_s);
    // Only party 51, the NOTIFICADO, leads to acts. Party 52 and the occurrence attached to it in
    // the next insert are there to show that a NOTIFICANTE adds no row, even with a seal of its
    // own.
    exec(u"insert into tb_rtd_b_registro_partes (id, indice, figura, nt_selo, nt_certidao_data, nt_certidao_selo) values"
         " (51, 42, 'NOTIFICADO', 'NT0001', '2026-12-09', 'CT0001'), (52, 42, 'NOTIFICANTE', 'NT0002', null, null)"_s);
    exec(u"insert into tb_rtd_b_registro_ocorrencia (id, indice, data_hora) values (61, 51, '2026-12-08 10:00'),"
         " (62, 52, '2026-12-08 11:00')"_s);
    // The eDUT registration is charged to the name and document held in these two settings, not to
    // the FULANO of its own row. These are updates, so both codes have to exist in the schema
    // already; acts() does not delete them.
    exec(u"update sistema_cadastro set valor = 'DETRAN PRESENTER' where codigo = 'RTDEDTNOM'"_s);
    exec(u"update sistema_cadastro set valor = '00.000.000/0001-91' where codigo = 'RTDEDTDOC'"_s);
    // Entity registry: a statute, an annotation of an entity known only by
    // its president, and a registration after the limit.
    exec(u"insert into tb_rpj_b_registro (id, numero, protocolo, tipo, data, entidade, presidente, entcpf_cnpj, valor, selo,"
         " selo_digitalizacao, cx_pt, cx_dg) values"
         " (71, 401, 1, 'ESTATUTO', '2026-12-01', 'ASSOCIACAO DELTA', 'ANA', '11.222.333/0001-81', 0, 'RP0001', 'RQ0001', null, null),"
         " (72, 402, 2, 'AVERBAÇÃO', '2026-12-03', null, 'CARLOS EPSILON', '529.982.247-25', 0, 'RP0002', '', 12, 13),"
         " (73, 403, 3, 'REGISTRO', '2026-12-20', 'FUTURA LTDA', null, '', 0, 'RP0003', '', null, null)"_s);
  }

  // Answers every message with Enter and every question with "S", through
  // the focused control of the box.
  void answerAll() {
    // This handler stays in place for later boxes, while keys queued with pushKey or push are used
    // up first. That is why a test can install it and still give one particular box a different
    // answer.
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& s) {
      if (s.kind == QLatin1String("question")) DialogScript::sendKey(&d, Qt::Key_S, QStringLiteral("S"));
      else DialogScript::sendKey(&d, Qt::Key_Return);
    });
  }

  // The result points into the given vector, which therefore has to outlive it and must not grow
  // meanwhile.
  std::vector<const PendingAct*> all(const std::vector<PendingAct>& v) {
    std::vector<const PendingAct*> out;
    for (const PendingAct& a : v) out.push_back(&a);
    return out;
  }

  // Posts the acts straight through the script builder, without the window. The header comes in by
  // value and its sector, limit, today, user and key are overwritten here. Errors are passed on to
  // the caller, which twoDesksChargeAnActOnce relies on.
  void post(DbConnection& c, Sector s, const std::vector<PendingAct>& v, PostingHeader h = {}) {
    h.sector = s;
    h.limit = kLimit;
    h.today = QDate::currentDate();
    h.usuarioId = user_;
    ExecInTransaction(
        [&] {
          // Made inside the callback, so a run of it takes its own key and does not reuse one from
          // outside.
          h.key = NewRecordKey();
          return BuildPostingScript(c, h, all(v));
        },
        &c);
  }

  // The stamp column of a listed act, as the module row holds it.
  QString stampOf(Sector s, const PendingAct& a) {
    // The act must be of a kind that has a stamp rule in its sector. The value read is the id of
    // the item that charged the act, and it is empty while the act is pending.
    const auto t = StampFor(s, a.referencia, a.servico);
    return scalar(QStringLiteral("select %1 from %2 where id = %3").arg(t->column, t->table).arg(a.id));
  }

  // Adds up the six amounts of the attendance's items as the database stores them. The text has
  // four decimals, so callers compare it with toDecimalText(4).
  QString debitOf(const QString& atd) {
    return scalar(QStringLiteral(
                      "select sum(valor_emolumento + valor_fermoju + valor_ferc + valor_faadep + valor_frmmp + valor_iss)"
                      " from caixa_mov_itens where indice = ") +
                  atd);
  }

 private slots:
  // The user has to exist before its id can go to the data module, and the administrative
  // connection has to be open before either the user or the catalogue can be written.
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_, true);
    DbParams p = TestDatabase::serverParams();
    p.database = TestDatabase::schemaName();
    admin_.setParams(p);
    admin_.open();
    user_ = LoginFixture::addUser(admin_, QStringLiteral("CAIXA"), QStringLiteral("caixa"));
    dm_->UsuarioID = user_;
    catalogue();
  }
  // Both connections are given up before the schema is dropped, since a session with an open
  // transaction could hold locks that make the drop wait.
  void cleanupTestCase() {
    dm_.reset();
    admin_.close();
    TestDatabase::dropSchema();
  }
  // Qt Test calls this before every test function and again for every data row, so no row sees
  // what an earlier one charged. Scripted answers left over from a test that stopped early are
  // thrown away as well.
  void init() {
    acts();
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }
  // Runs after a failed test too, so the modal loop setting does not leak into what follows.
  void cleanup() { DialogScript::setModalLoop(false); }

  // The names are compared in order and after trimming: ' MARIA SILVA ' is stored with blanks and
  // 'BANCO ALFA ' with one at the end, yet each client appears once.
  void clientListsHoldTheClientsOfPendingActs_data() {
    QTest::addColumn<int>("sector");
    QTest::addColumn<QStringList>("clients");
    QTest::newRow("NOTAS") << int(Sector::Notas) << QStringList{"JOÃO SOUZA", "MARIA SILVA", "TODOS"};
    QTest::newRow("DISTRIBUIÇÃO") << int(Sector::Distribuicao) << QStringList{"BANCO ALFA"};
    // An act is charged to whoever owes it. DEV DOIS is here for his cancellation and DEV TRES for
    // the paid CDA title, while DEV UM is absent because the acts of his titles go to the
    // presenter, and PROCURADORIA because hers go to the debtor.
    QTest::newRow("PROTESTO") << int(Sector::Protesto)
                              << QStringList{"CLIENTE CERT", "CREDOR BETA", "DEV DOIS", "DEV TRES"};
    // A registration without presenter is listed under its own number padded to six digits, so 303
    // becomes 000303.
    QTest::newRow("RTD") << int(Sector::Rtd) << QStringList{"DETRAN PRESENTER", "EMPRESA GAMA", "REGISTRO N. 000303"};
    // The registration after the limit names no client.
    QTest::newRow("RCPJ") << int(Sector::Rcpj) << QStringList{"ASSOCIACAO DELTA", "CARLOS EPSILON"};
  }
  void clientListsHoldTheClientsOfPendingActs() {
    QFETCH(int, sector);
    QFETCH(QStringList, clients);
    QCOMPARE(ListClients(db(), Sector(sector), kLimit), clients);
  }

  // servico|codigo|data|selo|nOrdem|emolumento|fermoju|selo|faadep|frmmp|iss|total
  void pendingActsWithTheirAmounts_data() {
    QTest::addColumn<int>("sector");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QStringList>("rows");
    // The AUTENTICIDADE row adds up two fees, XX2006 and XX2001: 10 + 4 = 14.00, 0.50 + 0.20 =
    // 0.70 and seals of 1 + 1.50 = 2.50, for a total of 18.74. The DUT keeps its search as a
    // separate row instead. Rows without a seal of their own carry 99.
    QTest::newRow("NOTAS, one client") << int(Sector::Notas) << "MARIA SILVA"
                                       << QStringList{
                                              "AUTOGRAFO - ABERTURA|2006|01/12|99|101|10.00|0.50|1.00|0.40|0.20|0.50|12.60",
                                              "AUTOGRAFO - AUTENTICIDADE|2001|10/12|02-RA0001|101|14.00|0.70|2.50|0.56|0.28|0.70|18.74",
                                              "AUTOGRAFO - DIGITALIZAÇÃO|5023|01/12|01-DG0001|101|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                                              "AUTOGRAFO - DUT|2021|05/12|14-DU0001|101|8.00|0.40|1.50|0.32|0.16|0.40|10.78",
                                              "AUTOGRAFO - DUT [BUSCA]|2006|05/12|99|101|10.00|0.50|1.00|0.40|0.20|0.50|12.60",
                                              "AUTOGRAFO - SEMELHANÇA|2001|09/12|02-RS0001|101|4.00|0.20|1.50|0.16|0.08|0.20|6.14",
                                          };
    // JOÃO adds a single row. His SINAL PÚBLICO card lists neither opening nor digitization, and
    // its recognition is listed and priced as SEMELHANÇA. The row comes after MARIA's despite its
    // earlier date, so within a service the card number decides before the date.
    QTest::newRow("NOTAS, every client") << int(Sector::Notas) << "TODOS"
                                         << QStringList{
                                                "AUTOGRAFO - ABERTURA|2006|01/12|99|101|10.00|0.50|1.00|0.40|0.20|0.50|12.60",
                                                "AUTOGRAFO - AUTENTICIDADE|2001|10/12|02-RA0001|101|14.00|0.70|2.50|0.56|0.28|0.70|18.74",
                                                "AUTOGRAFO - DIGITALIZAÇÃO|5023|01/12|01-DG0001|101|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                                                "AUTOGRAFO - DUT|2021|05/12|14-DU0001|101|8.00|0.40|1.50|0.32|0.16|0.40|10.78",
                                                "AUTOGRAFO - DUT [BUSCA]|2006|05/12|99|101|10.00|0.50|1.00|0.40|0.20|0.50|12.60",
                                                "AUTOGRAFO - SEMELHANÇA|2001|09/12|02-RS0001|101|4.00|0.20|1.50|0.16|0.08|0.20|6.14",
                                                "AUTOGRAFO - SEMELHANÇA|2001|02/12|02-RS0003|102|4.00|0.20|1.50|0.16|0.08|0.20|6.14",
                                            };
    // Entry 503 is left out because it is a CDA title, and 504 shows only its digitization because
    // its distribution carries stamp 77. Entry 502 has an empty seal and shows 99 instead.
    QTest::newRow("DISTRIBUIÇÃO, by band") << int(Sector::Distribuicao) << "BANCO ALFA"
                                           << QStringList{
                                                  "DISTRIBUIÇÃO [DIGITALIZAÇÃO]|5023|03/12|01-DS0001|501|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                                                  "DISTRIBUIÇÃO|4001|03/12|01-DS0001|501|20.00|1.00|2.00|0.80|0.40|1.00|25.20",
                                                  "DISTRIBUIÇÃO [DIGITALIZAÇÃO]|5023|04/12|99|502|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                                                  "DISTRIBUIÇÃO|4002|04/12|99|502|30.00|1.50|2.00|1.20|0.60|1.50|36.80",
                                                  "DISTRIBUIÇÃO [DIGITALIZAÇÃO]|5023|10/12|01-DS0004|504|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                                              };
    // The entry, its digitization and diligence; the edital and protest of
    // the cancelled title; the return without its own (expired) fee.
    QTest::newRow("PROTESTO, presenter")
        << int(Sector::Protesto) << "CREDOR BETA"
        << QStringList{
               "PROTESTO[DILIGÊNCIA]|6012|10/12|99|1001|6.00|0.30|0.00|0.24|0.12|0.30|6.96",
               "PROTESTO[APONTAMENTO DIGITALIZAÇÃO]|5023|10/12|01-DG0123|1001|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "PROTESTO[APONTAMENTO]|3001|10/12|05-AB000123|1001|12.00|0.60|1.20|0.48|0.24|0.60|15.12",
               "PROTESTO[PROTESTO DIGITALIZAÇÃO]|5023|10/11|01-PD0001|1002|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "PROTESTO[PROTESTO]|3003|10/11|05-PT0001|1002|15.00|0.75|1.20|0.60|0.30|0.75|18.60",
               "PROTESTO[EDITAL]|3002|05/11||1002|9.00|0.45|0.00|0.36|0.18|0.45|10.44",
               "PROTESTO[PROTESTO BUSCA]|1006|10/11||1002|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
               "PROTESTO[DEVOLUÇÃO DIGITALIZAÇÃO]|5023|07/12|01-DD0001|1003|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "PROTESTO[DEVOLUÇÃO BUSCA]|1006|07/12||1003|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
           };
    // The same title 1002 has its edital and protest listed under the presenter and its
    // cancellation under the debtor, so one title can end up in two attendances.
    QTest::newRow("PROTESTO, debtor of a cancellation")
        << int(Sector::Protesto) << "DEV DOIS"
        << QStringList{
               "PROTESTO[CANCELAMENTO DIGITALIZAÇÃO]|5023|08/12|01-CD0001|1002|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "PROTESTO[CANCELAMENTO]|3004|08/12|05-CA0001|1002|11.00|0.55|1.20|0.44|0.22|0.55|13.96",
               "PROTESTO[CANCELAMENTO BUSCA]|1006|08/12||1002|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
           };
    // The entry dates from 3 November, but its acts are listed on 9 December, the day of the
    // payment. The unpaid fees of a CDA title only come up once it is settled, and then on the
    // debtor.
    QTest::newRow("PROTESTO, paid CDA title on the debtor")
        << int(Sector::Protesto) << "DEV TRES"
        << QStringList{
               "PROTESTO[DILIGÊNCIA]|6012|09/12|99|1004|6.00|0.30|0.00|0.24|0.12|0.30|6.96",
               "PROTESTO[APONTAMENTO DIGITALIZAÇÃO]|5023|09/12|01-DG0400|1004|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "PROTESTO[APONTAMENTO]|3001|09/12|05-AB000400|1004|12.00|0.60|1.20|0.48|0.24|0.60|15.12",
           };
    // The ten-year negative adds the additional search; the positive of two
    // titles is listed with one extra page, the second copy with one.
    QTest::newRow("PROTESTO, certificates")
        << int(Sector::Protesto) << "CLIENTE CERT"
        << QStringList{
               "PROTESTO[CERTIDÃO NEGATIVA]|3007|09/12|04-CE0001|1|7.00|0.35|1.20|0.28|0.14|0.35|9.32",
               "PROTESTO[CERTIDÃO BUSCA]|1006|09/12||1|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
               "PROTESTO[CERTIDÃO BUSCA ADICIONAL]|1006|09/12||1|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
               "PROTESTO[CERTIDÃO POSITIVA]|3009|09/12|04-CE0002|2|12.00|0.60|1.20|0.48|0.24|0.60|15.12",
               "PROTESTO[CERTIDÃO BUSCA]|1006|09/12||2|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
               "PROTESTO[CERTIDÃO 2a VIA]|3008|09/12|04-CE0003|3|9.00|0.45|1.20|0.36|0.18|0.45|11.64",
               "PROTESTO[CERTIDÃO BUSCA]|1006|09/12||3|3.00|0.15|0.00|0.12|0.06|0.15|3.48",
           };
    // 1234.56 in steps of 1000 at 10.00 a step: 12.35 on the emolument.
    QTest::newRow("RTD, value band and notification")
        << int(Sector::Rtd) << "EMPRESA GAMA"
        << QStringList{
               "DIVERSOS - REGISTRO|5023|02/12|01-RD0001|301|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
               "DIVERSOS - PROTOCOLO|5002|02/12|99|301|4.00|0.20|0.00|0.16|0.08|0.20|4.64",
               "DIVERSOS - REGISTRO|5001|02/12|11-RT0001|301|62.35|3.12|3.00|2.49|1.25|3.12|75.33",
               "NOTIFICAÇÃO - CERTIDÃO|6015|09/12|04-CT0001|302|5.00|0.25|1.50|0.20|0.10|0.25|7.30",
               "NOTIFICAÇÃO - DILIGÊNCIA|6012|08/12|99|302|6.00|0.30|0.00|0.24|0.12|0.30|6.96",
               "NOTIFICAÇÃO - NOTIFICAÇÃO|6011|03/12|11-NT0001|302|7.00|0.35|1.50|0.28|0.14|0.35|9.62",
           };
    // This registration has no seal at all; of its acts only the protocol is listed.
    QTest::newRow("RTD, without presenter") << int(Sector::Rtd) << "REGISTRO N. 000303"
                                            << QStringList{"DIVERSOS - PROTOCOLO|5002|04/12|99|303|4.00|0.20|0.00|0.16|0.08|0.20|4.64"};
    // The declared value is 0, so no step is added and the basic 50.00 remains: 50 + 2.50 + 3 + 2
    // + 1 + 2.50 = 61.00.
    QTest::newRow("RTD, eDUT presenter") << int(Sector::Rtd) << "DETRAN PRESENTER"
                                         << QStringList{"eDUT - REGISTRO|5001|05/12|11-RT0002|304|50.00|2.50|3.00|2.00|1.00|2.50|61.00"};
    // All three acts of the statute are pending, since none of its stamps is set in the fixture.
    // The protocol has no seal and shows 99.
    QTest::newRow("RCPJ") << int(Sector::Rcpj) << "ASSOCIACAO DELTA"
                          << QStringList{
                                 "RPJ - REGISTRO|5101|01/12|11-RP0001|401|40.00|2.00|3.00|1.60|0.80|2.00|49.40",
                                 "RPJ - PROTOCOLO|5026|01/12|99|401|2.00|0.10|0.00|0.08|0.04|0.10|2.32",
                                 "RPJ - DIGITALIZAÇÃO|5023|01/12|01-RQ0001|401|5.00|0.25|0.00|0.20|0.10|0.25|5.80",
                             };
    // The row has no entity name, so the president stands in as the client. Its protocol and
    // digitization were charged before, which leaves the annotation alone.
    QTest::newRow("RCPJ, by president") << int(Sector::Rcpj) << "CARLOS EPSILON"
                                        << QStringList{"RPJ - AVERBAÇÃO|5102|03/12|11-RP0002|402|20.00|1.00|3.00|0.80|0.40|1.00|26.20"};
  }
  // The order of the rows is part of the comparison, so a changed sort in the list statement fails
  // here as much as a changed amount.
  void pendingActsWithTheirAmounts() {
    QFETCH(int, sector);
    QFETCH(QString, client);
    QFETCH(QStringList, rows);
    QStringList got;
    for (const PendingAct& a : ListActs(db(), Sector(sector), kLimit, client)) got << lineOf(a);
    // Prints the whole list first, because QCOMPARE on two lists reports just the first element
    // that differs.
    if (got != rows) {
      qWarning().noquote() << "got:\n" + got.join('\n');
    }
    QCOMPARE(got, rows);
  }

  // Every listed act of every sector and client, posted client by client:
  // one attendance each, whose debit is the listed total, every act stamped
  // with its own item, and nothing pending afterwards.
  void postingEverySectorStampsEveryActOnce() {
    // The fixture gives 12 clients and 46 acts: 7 in NOTAS, 5 in DISTRIBUIÇÃO, 22 in PROTESTO, 8
    // in RTD and 4 in RCPJ. Both totals are counted along the way and checked against the tables
    // at the end.
    int attendances = 0, items = 0;
    for (Sector s : {Sector::Notas, Sector::Distribuicao, Sector::Protesto, Sector::Rtd, Sector::Rcpj}) {
      for (const QString& client : ListClients(db(), s, kLimit)) {
        if (client == kTodos) continue;
        const std::vector<PendingAct> v = ListActs(db(), s, kLimit, client);
        Money total;
        // Added up from the unrounded totals of the acts. The comparison below uses four decimals,
        // so a cent lost by rounding the items of the RTD value band would show.
        for (const PendingAct& a : v) total += a.total();
        post(db(), s, v);
        ++attendances;
        items += int(v.size());
        // Nobody else posts during this test, so the highest id is the attendance just made.
        const QString atd = scalar(u"select max(id) from caixa_mov_atendimento"_s);
        QCOMPARE(debitOf(atd), total.toDecimalText(4));
        // Both states have to be 2, the generated number 12 characters long, as in 202612100001,
        // and the client the one named on the acts.
        QCOMPARE(scalar(u"select concat(status, '/', status_pgto, '/', length(atendimento), '/', cliente) from caixa_mov_atendimento where id = "_s + atd),
                 QStringLiteral("2/2/12/") + v.front().cliente);
        QSet<QString> seen;
        for (const PendingAct& a : v) {
          const QString item = stampOf(s, a);
          // An empty stamp means the act was not charged, and a repeated one means two acts share
          // an item. The set starts anew for each client.
          QVERIFY2(!item.isEmpty(), qPrintable(lineOf(a)));
          QVERIFY2(!seen.contains(item), qPrintable(lineOf(a)));
          seen.insert(item);
          // Follows the stamp back to its item, which must belong to this attendance and carry the
          // reference, code and seal of this very act. Two stamps swapped between acts would pass
          // the checks above but not this one.
          QCOMPARE(scalar(QStringLiteral("select concat(indice, '/', ato_referencia, '/', ato_codigo, '/', sd_selo_serie) from caixa_mov_itens where id = ") + item),
                   QStringLiteral("%1/%2/%3/%4").arg(atd, a.referencia).arg(*a.codigo).arg(a.sealNumber()));
        }
      }
      // The return of CREDOR BETA has no fee valid on the limit date: it stays pending.
      const QStringList left = s == Sector::Notas      ? QStringList{kTodos}
                               : s == Sector::Protesto ? QStringList{"CREDOR BETA"}
                                                       : QStringList{};
      QCOMPARE(ListClients(db(), s, kLimit), left);
    }
    QCOMPARE(scalar(u"select count(*) from caixa_mov_atendimento"_s).toInt(), attendances);
    QCOMPARE(scalar(u"select count(*) from caixa_mov_itens"_s).toInt(), items);
    // Acts already stamped before keep their stamps.
    QCOMPARE(scalar(u"select concat(cx, '/', cx_dg) from tb_notas_autografo where id = 3"_s), QStringLiteral("5/6"));
    // The digitization of this entry was charged in the loop above, which must not touch the stamp
    // of its distribution next to it.
    QCOMPARE(scalar(u"select cx_ds from tb_pt_distribuicao where id = 504"_s), QStringLiteral("77"));
  }

  // Charges two acts of one title and looks at the stored items column by column, including the
  // fields that the listed rows do not show.
  void itemsCarryReferenceSealValueAndExecution() {
    std::vector<PendingAct> v = ListActs(db(), Sector::Protesto, kLimit, QStringLiteral("CREDOR BETA"));
    // The entry and its diligence of title 1001.
    std::vector<PendingAct> two;
    // Title 1001 has three acts. Dropping the digitization by its reference leaves the diligence
    // XX6012 and the entry PRTAPT, in that order.
    for (const PendingAct& a : v)
      if (a.nOrdem == "1001" && a.referencia != "XX5023") two.push_back(a);
    QCOMPARE(int(two.size()), 2);
    post(db(), Sector::Protesto, two);
    // The join condition names title 21 only, so its two stamps are repeated beside each item and
    // can be compared with the item ids. Ordering by id gives the order in which the items were
    // posted.
    const DbResult r = admin_.query(
        u"select i.id, ato_referencia, sd_selo_serie, ato_valor_doc, execucao_usuario, date(execucao_data), p.cx_ap, p.cx_nt"
        " from caixa_mov_itens i join tb_protesto p on p.id = 21 order by i.id"_s);
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.text(0, 1), QStringLiteral("XX6012"));
    // The 99 shown in the list for an act without seal is not stored; the item keeps an empty
    // seal.
    QCOMPARE(r.text(0, 2), QString());
    QCOMPARE(r.text(1, 1), QStringLiteral("PRTAPT"));
    QCOMPARE(r.text(1, 2), QStringLiteral("AB000123"));
    // The protested value of the title, with the four decimals of the column.
    QCOMPARE(r.text(1, 3), QStringLiteral("1000.0000"));
    QCOMPARE(r.text(1, 4), QString::number(user_));
    // The act falls on the limit date itself, so its own date is kept as the execution date.
    QCOMPARE(r.text(1, 5), QStringLiteral("2026-12-10"));
    // The indexes cross on purpose: the diligence is item 0 and must be found in cx_nt, the entry
    // is item 1 and must be found in cx_ap.
    QCOMPARE(r.text(0, 7), r.text(0, 0));
    QCOMPARE(r.text(0, 6), r.text(1, 0));
    // The same record key on the attendance.
    QCOMPARE(scalar(u"select length(chave) from caixa_mov_atendimento"_s), QStringLiteral("11"));
  }

  void executionDateIsNeverBeforeTheMondayOfTheLimitWeek_data() {
    QTest::addColumn<QDate>("limit");
    QTest::addColumn<QDate>("act");
    QTest::addColumn<QDate>("execution");
    // The week of Thursday 10 December begins on Monday the 7th, so an act of 26 November is moved
    // up to the 7th. An act inside the week keeps its date, as the next two rows show.
    QTest::newRow("two weeks before a Thursday") << kLimit << QDate(2026, 11, 26) << QDate(2026, 12, 7);
    QTest::newRow("Tuesday of that week") << kLimit << QDate(2026, 12, 8) << QDate(2026, 12, 8);
    QTest::newRow("the Monday itself") << kLimit << QDate(2026, 12, 7) << QDate(2026, 12, 7);
    QTest::newRow("limit on a Monday") << QDate(2026, 12, 7) << QDate(2026, 12, 1) << QDate(2026, 12, 7);
    // The week runs from Monday to Sunday: for Sunday the 13th the Monday is the 7th, six days
    // back, and not the 14th.
    QTest::newRow("limit on a Sunday") << QDate(2026, 12, 13) << QDate(2026, 12, 1) << QDate(2026, 12, 7);
  }
  // The data columns hold the limit first, while ExecutionDate takes the act's date first.
  void executionDateIsNeverBeforeTheMondayOfTheLimitWeek() {
    QFETCH(QDate, limit);
    QFETCH(QDate, act);
    QFETCH(QDate, execution);
    QCOMPARE(ExecutionDate(act, limit), execution);
  }

  // Every kind of act has a stamp in its own table, the stamp exists, and it
  // is the very column whose emptiness makes the act pending.
  void everyKindIsStampedOnTheColumnThatKeepsItPending() {
    // Checks the row kinds against the stamp rules without posting. The two are separate tables,
    // and if they disagreed an act could be charged and still stay on the list, ready to be
    // charged again.
    for (Sector s : {Sector::Notas, Sector::Distribuicao, Sector::Protesto, Sector::Rtd, Sector::Rcpj}) {
      for (const RowKind& k : RowKinds(s)) {
        // The service of a row kind is a piece of SQL. A quoted literal is stripped to its plain
        // name; for an expression there is no fixed name, so the rule has to be found by reference
        // with an empty service.
        const QString servico = k.servico.startsWith('\'') ? k.servico.mid(1, k.servico.size() - 2) : QString();
        const auto t = StampFor(s, k.referencia, servico);
        QVERIFY2(t, qPrintable(k.servico));
        // The id is written as alias.column, and the part before the point names the table that
        // the stamp has to be in.
        const QString alias = k.id.section('.', 0, 0);
        QVERIFY2(k.from.contains(t->table + ' ' + alias), qPrintable(k.servico + " " + t->table));
        // The null test has to stand at the start of the condition or be joined with "and".
        // Accepting it anywhere would also let it pass as one branch of an "or", where setting the
        // stamp would not take the act off the list.
        QVERIFY2(k.pending.startsWith(alias + '.' + t->column + " is null") ||
                     k.pending.contains(" and " + alias + '.' + t->column + " is null"),
                 qPrintable(k.servico + ": " + k.pending));
        // A misspelt column would otherwise show only when an act of that kind is posted.
        QCOMPARE(scalar(QStringLiteral("select count(*) from information_schema.columns where table_schema = database()"
                                       " and table_name = '%1' and column_name = '%2'")
                            .arg(t->table, t->column)),
                 QStringLiteral("1"));
      }
    }
    // Pins the number of rules, so that adding or removing one has to be done knowingly and this
    // figure changed with it.
    QCOMPARE(int(StampRules().size()), 35);
  }

  void failureInTheLastStatementLeavesNothing() {
    // The posting's last statement numbers the attendance.
    const QString original = admin_.query(u"show create function caixa_mov_atendimento_gerar"_s).text(0, 2);
    // The function is swapped for one of the same name and parameter that always raises an error.
    // By then the attendance, the items and the stamps have been written, so the checks show
    // whether all of it is rolled back.
    exec(u"drop function caixa_mov_atendimento_gerar"_s);
    exec(u"create function caixa_mov_atendimento_gerar(p_id int) returns varchar(14) modifies sql data"
         " begin signal sqlstate '45000' set message_text = 'falha no fim'; return null; end"_s);
    TAtd_Faturado w(nullptr, &db());
    // The limit date has to be set first, because changing it resets the sector; the client list
    // in turn depends on the sector.
    w.fatDtLimite->setDate(kLimit);
    w.fatCbSetor->setCurrentText(QStringLiteral("PROTESTO"));
    w.fatProtestoClientes->setCurrentText(QStringLiteral("DEV DOIS"));
    // The three acts of the cancellation of title 1002.
    QCOMPARE(int(w.tbFaturadoServicos().size()), 3);
    answerAll();
    w.fatbtConfSelosClick();
    // The original is put back before anything is checked. A failing QCOMPARE leaves the function
    // at once, and the tests after it would then post against the broken version.
    exec(u"drop function caixa_mov_atendimento_gerar"_s);
    exec(original);
    // The text raised by the database has to reach the cashier at the end of the general message.
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMsg: falha no fim"));
    QCOMPARE(scalar(u"select count(*) from caixa_mov_atendimento"_s), QStringLiteral("0"));
    QCOMPARE(scalar(u"select count(*) from caixa_mov_itens"_s), QStringLiteral("0"));
    // concat_ws leaves out nulls, so the result is empty only if none of the three stamps is set.
    QCOMPARE(scalar(u"select concat_ws('/', cx_ca, cx_cadg, cx_caca) from tb_protesto where id = 22"_s), QString());
    // The acts are still listed, ready for another try.
    QCOMPARE(int(w.tbFaturadoServicos().size()), 3);
  }

  // Two desks post the same acts at the same moment: one charges them, the
  // other is refused with a clear message and writes nothing.
  void twoDesksChargeAnActOnce() {
    // A connection of its own for the second thread; each thread works on one connection only.
    DbConnection other(QStringLiteral("desk2"));
    // On a cluster the other desk works on another node.
    other.setParams(ClusterDesks::forDesk(db().params(), 1));
    other.open();
    // Both lists are read before either desk posts. Each therefore holds acts that it believes
    // pending, and only the posting itself can notice the clash.
    const std::vector<PendingAct> a = ListActs(db(), Sector::Rtd, kLimit, QStringLiteral("EMPRESA GAMA"));
    const std::vector<PendingAct> b = ListActs(other, Sector::Rtd, kLimit, QStringLiteral("EMPRESA GAMA"));
    QCOMPARE(a.size(), b.size());
    // Holds both threads back until each has started, so that the two postings overlap as closely
    // as possible.
    std::atomic<int> ready{0};
    QString errA, errB;
    auto run = [&](DbConnection& c, const std::vector<PendingAct>& v, QString& err) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      // The failure is turned into text inside the thread, since an exception leaving a
      // std::thread function would end the program. Each thread writes its own string, and they
      // are read only after both joins.
      err = failureOf([&] { post(c, Sector::Rtd, v); });
    };
    std::thread t1([&] { run(db(), a, errA); });
    std::thread t2([&] { run(other, b, errB); });
    t1.join();
    t2.join();
    // Exactly one of the two must have failed. It does not matter which, and for that reason the
    // next check can simply join the texts: one of them is empty.
    QVERIFY2(errA.isEmpty() != errB.isEmpty(), qPrintable(errA + " | " + errB));
    QVERIFY2((errA + errB).startsWith(QStringLiteral("Ato já lançado no caixa: ")), qPrintable(errA + errB));
    QCOMPARE(scalar(u"select count(*) from caixa_mov_atendimento"_s), QStringLiteral("1"));
    QCOMPARE(scalar(u"select count(*) from caixa_mov_itens"_s), QString::number(a.size()));
    // The single attendance has to amount to one list's total, which rules out that items or
    // amounts of the refused desk were left in it.
    QCOMPARE(debitOf(scalar(u"select id from caixa_mov_atendimento"_s)), [&] {
      Money t;
      for (const PendingAct& x : a) t += x.total();
      return t.toDecimalText(4);
    }());
  }

  void typedAttendanceNumber_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("attendances");
    QTest::addColumn<QString>("message");
    // Attendance 900 already has this number. For its own client the acts are added to it, so the
    // count stays at 1; for another client nothing is posted.
    QTest::newRow("same client's attendance") << "BANCO ALFA" << "202612100001" << 1 << "Lançamento realizado com sucesso.";
    QTest::newRow("someone else's attendance")
        << "OUTRO CLIENTE" << "202612100001" << 1
        << "O atendimento 202612100001 pertence a outro cliente (OUTRO CLIENTE). Os atos não foram lançados.";
    // A number that is not found is no error: a second attendance is created and takes the number
    // as typed.
    QTest::newRow("a number nobody has") << "BANCO ALFA" << "202612109999" << 2 << "Lançamento realizado com sucesso.";
  }
  void typedAttendanceNumber() {
    QFETCH(QString, owner);
    QFETCH(QString, number);
    QFETCH(int, attendances);
    QFETCH(QString, message);
    exec(QStringLiteral("insert into caixa_mov_atendimento (id, atendimento, cliente, cliente_cpf_cnpj, status, status_pgto)"
                        " values (900, '202612100001', '%1', '', 2, 2)")
             .arg(owner));
    TAtd_Faturado w(nullptr, &db());
    w.fatDtLimite->setDate(kLimit);
    w.fatCbSetor->setCurrentText(QStringLiteral("DISTRIBUIÇÃO"));
    w.fatProtestoClientes->setCurrentText(QStringLiteral("BANCO ALFA"));
    // Makes the confirmation ask for an attendance number instead of generating one.
    w.cbAtendimento->setChecked(true);
    // Taken before the click, because the list is reloaded by the posting. For BANCO ALFA it is 5.
    const int listed = int(w.tbFaturadoServicos().size());
    QString title;
    // The answers are used in the order in which they are queued: first the "S" to the question,
    // then the dialog that asks for the number. The handler set afterwards takes the remaining
    // messages.
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
    DialogScript::push([&](QDialog& d) {
      // Collects the title from the window and from the recorded call, so the check below holds
      // whichever of the two carries it.
      title = d.windowTitle() + DialogScript::shown().last().title;
      // The input field is found by its object name and needs the focus, since the typed keys go
      // to the focused control.
      d.findChild<QWidget*>(QStringLiteral("PRM001"))->setFocus();
      FocusKeys::typeText(number);
      FocusKeys::key(Qt::Key_Return);
    });
    answerAll();
    w.fatbtConfSelosClick();
    QVERIFY2(title.contains(QStringLiteral("Faturar Movimento")), qPrintable(title));
    QCOMPARE(DialogScript::texts().last(), message);
    QCOMPARE(scalar(u"select count(*) from caixa_mov_atendimento"_s).toInt(), attendances);
    const bool posted = message.startsWith(QStringLiteral("Lançamento"));
    // Looks the items up by the typed number, so it proves both that they were posted and that
    // they sit in the attendance the cashier asked for.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens i join caixa_mov_atendimento a on a.id = i.indice"
                                   " where a.atendimento = '%1'").arg(number)).toInt(),
             posted ? listed : 0);
    // After a refusal the acts stay on the list, so the cashier can try again with another number.
    QCOMPARE(int(w.tbFaturadoServicos().size()), posted ? 0 : listed);
  }

  // The window: keys mark and unmark, nothing marked is refused, a posting
  // takes the marked rows only, and a client without acts leaves the list.
  void windowMarksPostsAndForgetsTheClient() {
    TAtd_Faturado w(nullptr, &db());
    w.fatDtLimite->setDate(kLimit);
    w.show();
    // The grid keys below need a window that is really shown and active, or the focus would never
    // arrive.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QVERIFY(!w.fatPnParamsProtesto->isVisible());
    w.fatCbSetor->setCurrentText(QStringLiteral("RCPJ"));
    QVERIFY(w.fatPnParamsProtesto->isVisible());
    // Two clients and the prompt in the first place.
    QCOMPARE(w.fatProtestoClientes->count(), 3);
    QCOMPARE(w.fatProtestoClientes->currentText(), QStringLiteral("Selecione um cliente"));
    w.fatProtestoClientes->setCurrentText(QStringLiteral("ASSOCIACAO DELTA"));
    QCOMPARE(w.GridFaturado->rowCount(), 3);
    QCOMPARE(w.GridFaturado->item(0, 11)->text(), QStringLiteral("R$ 49,40"));
    // A key on a row of the grid, as the cashier presses it (a message box
    // that closed gives the window back its activation first).
    auto gridKey = [&](int row, Qt::Key key) {
      // The key goes to the control that has the focus and not to the grid directly, so the test
      // also covers the way the key takes in real use.
      QApplication::setActiveWindow(&w);
      w.GridFaturado->setFocus();
      QTRY_VERIFY(w.GridFaturado->hasFocus());
      w.GridFaturado->setCurrentCell(row, 1);
      QTest::keyClick(FocusKeys::focused(), key);
    };
    // The rows come up marked, so Delete is what unmarks them.
    for (int row = 0; row < 3; ++row) gridKey(row, Qt::Key_Delete);
    QCOMPARE(w.GridFaturado->item(2, 0)->checkState(), Qt::Unchecked);
    answerAll();
    w.fatbtConfSelosClick();
    // Compares the whole list of shown texts: the refusal is the only box, and no question comes
    // before it.
    QCOMPARE(DialogScript::texts(), QStringList{"Nenhum ato selecionado."});
    // Marks the protocol, XX5026, as the only row to be charged.
    gridKey(1, Qt::Key_Insert);
    QDir().mkpath(QDir::tempPath() + "/ledrano-shots");
    // Leaves a picture of the window in the temporary folder for a person to look at. Its result
    // is not checked.
    w.grab().save(QDir::tempPath() + "/ledrano-shots/faturado.png");
    // "Não" ends without a change.
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("N"));
    w.fatbtConfSelosClick();
    // Declining must not write anything. The queued "N" is used up by now, so the next click is
    // answered by the handler from answerAll and goes through.
    QCOMPARE(scalar(u"select count(*) from caixa_mov_itens"_s), QStringLiteral("0"));
    w.fatbtConfSelosClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Lançamento realizado com sucesso."));
    QCOMPARE(scalar(u"select ato_referencia from caixa_mov_itens"_s), QStringLiteral("XX5026"));
    QCOMPARE(w.GridFaturado->rowCount(), 2);
    // Marks the two rows that are left. Charging them takes the last acts of this client, which is
    // what removes the name from the box.
    for (int row = 0; row < 2; ++row) gridKey(row, Qt::Key_Insert);
    w.fatbtConfSelosClick();
    QCOMPARE(w.GridFaturado->rowCount(), 0);
    QCOMPARE(w.fatProtestoClientes->currentText(), QStringLiteral("Selecione um cliente"));
    QCOMPARE(w.fatProtestoClientes->findText(QStringLiteral("ASSOCIACAO DELTA")), -1);
    // A new limit date empties the list and asks for the sector again.
    w.fatDtLimite->setDate(kLimit.addDays(20));
    QCOMPARE(w.fatCbSetor->currentIndex(), 0);
    QVERIFY(!w.fatPnParamsProtesto->isVisible());
    w.fatCbSetor->setCurrentText(QStringLiteral("RCPJ"));
    // Position 0 belongs to the prompt, so a client that was found has an index above it.
    QVERIFY(w.fatProtestoClientes->findText(QStringLiteral("FUTURA LTDA")) > 0);
  }

  // Every statement the sectors build, to the byte, against the text kept
  // beside the tests: a change in a row kind's shape shows as a diff here.
  void statementsAreTheKeptText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::newRow("limit date") << u"limit_date.txt"_s << LimitDateStatement(kLimit);
    // Indexed by the numeric value of Sector, so the names have to stay in the order of the enum,
    // beginning with None. They are also the beginnings of the file names.
    const char* names[] = {"none", "notas", "distribuicao", "protesto", "rtd", "rcpj"};
    for (int s = int(Sector::None); s <= int(Sector::Rcpj); ++s) {
      const QString n = QLatin1String(names[s]);
      QTest::newRow(qPrintable(n + u" clients"_s)) << n + u"_clients.txt"_s << ClientListSql(Sector(s));
      // The last argument chooses between the acts of one client and those of all, and each form
      // has its own kept file.
      QTest::newRow(qPrintable(n + u" acts"_s)) << n + u"_acts.txt"_s << ActListSql(Sector(s), false);
      QTest::newRow(qPrintable(n + u" acts of all"_s)) << n + u"_acts_all.txt"_s << ActListSql(Sector(s), true);
    }
  }
  void statementsAreTheKeptText() {
    QFETCH(QString, file);
    QFETCH(QString, sql);
    // Opened without text mode, so line ends are not converted; the statements contain carriage
    // returns that have to match as well.
    QFile f(SourceTree::testData("/charging/") + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
    const QString kept = QString::fromUtf8(f.readAll());
    if (sql != kept) {
      // Finds the first character that differs and shows 80 characters from there on both sides.
      // If one text is just the beginning of the other, the position is the end of the shorter
      // one.
      int i = 0;
      while (i < sql.size() && i < kept.size() && sql[i] == kept[i]) ++i;
      // The two excerpts go in with one call, so a percent sign followed by a digit inside the SQL
      // is not taken for a placeholder.
      QFAIL(qPrintable(u"differs at %1: built \"%2\", kept \"%3\""_s.arg(i).arg(sql.mid(i, 80), kept.mid(i, 80))));
    }
  }

  void listQueriesReadThroughIndexes_data() {
    QTest::addColumn<int>("sector");
    for (Sector s : {Sector::Notas, Sector::Distribuicao, Sector::Protesto, Sector::Rtd, Sector::Rcpj})
      QTest::newRow(qPrintable(SectorName(s))) << int(s);
  }
  void listQueriesReadThroughIndexes() {
    QFETCH(int, sector);
    // Many charged acts around the few pending ones.
    QStringList p, n, r;
    // On a handful of rows the optimizer may well prefer to read the whole table, which would say
    // nothing about the indexes. The ids from 2000 to 2299 keep clear of the fixture, and the same
    // number fills the stamps, so these rows count as charged.
    for (int i = 0; i < 300; ++i) {
      p << QStringLiteral("(%1, %1, '2026-10-01', 'APONTADO', 'X', %1, %1, %1, %1, %1, %1, %1, %1, %1, %1, %1, %1, %1)").arg(2000 + i);
      n << QStringLiteral("(%1, 'X', '2026-10-01', %1, %1)").arg(2000 + i);
      r << QStringLiteral("(%1, %1, '2026-10-01', %1, %1, %1)").arg(2000 + i);
    }
    exec(u"insert into tb_protesto (id, numero, data, situacao, apres_nome, cx_ap, cx_apdg, cx_nt, cx_ed, cx_dv, cx_dvdg,"
         " cx_dvca, cx_pt, cx_ptdg, cx_ptca, cx_ca, cx_cadg, cx_caca) values "_s + p.join(','));
    exec(u"insert into tb_notas_autografo (id, nome, dtabertura, cx, cx_dg) values "_s + n.join(','));
    exec(u"insert into tb_rtd_b_registro (id, numero, data, cx_rg, cx_pt, cx_dg) values "_s + r.join(','));
    // The same value rows serve both registries, because the columns named in the two statements
    // are alike.
    exec(u"insert into tb_rpj_b_registro (id, numero, data, cx_rg, cx_pt, cx_dg) values "_s + r.join(','));
    QStringList recs, dist, cert, part, occ;
    for (int i = 0; i < 300; ++i) {
      recs << QStringLiteral("(%1, 1, '2026-10-01', 'SEMELHANÇA', %1, %1)").arg(2000 + i);
      dist << QStringLiteral("(%1, 'X', '2026-10-01', %1, %1)").arg(2000 + i);
      cert << QStringLiteral("(%1, 'X', '2026-10-01', %1, %1, %1)").arg(2000 + i);
      // Registration, party and occurrence share the same number, so the joins find partners among
      // the added rows too.
      part << QStringLiteral("(%1, %1, 'NOTIFICADO', %1, %1)").arg(2000 + i);
      occ << QStringLiteral("(%1, %1, '2026-10-01', %1)").arg(2000 + i);
    }
    exec(u"insert into tb_notas_autografo_recs (id, firma_id, data, forma, cx, cx_ab) values "_s + recs.join(','));
    exec(u"insert into tb_pt_distribuicao (id, apres_nome, proc_ds_data, cx_ds, cx_dg) values "_s + dist.join(','));
    exec(u"insert into tb_protesto_certidoes (id, cliente, data, cx, cx_bc, cx_bc2) values "_s + cert.join(','));
    exec(u"insert into tb_rtd_b_registro_partes (id, indice, figura, cx_nt, cx_ct) values "_s + part.join(','));
    exec(u"insert into tb_rtd_b_registro_ocorrencia (id, indice, data_hora, cx) values "_s + occ.join(','));
    // Refreshes the statistics after the bulk inserts; without that the plans could still be based
    // on the nearly empty tables.
    exec(u"analyze table tb_protesto, tb_notas_autografo, tb_notas_autografo_recs, tb_pt_distribuicao, tb_protesto_certidoes,"
         " tb_rtd_b_registro, tb_rtd_b_registro_partes, tb_rtd_b_registro_ocorrencia, tb_rpj_b_registro"_s);
    for (const QString& sql : {ClientListSql(Sector(sector)), ActListSql(Sector(sector), false)}) {
      // The variables belong to the session, so they are set in the same call as the explain that
      // reads them. 'X' is the client of the added rows.
      const DbResult e = admin_.query(LimitDateStatement(kLimit) + u"set @apresentante = 'X';\r"_s + u"explain "_s + sql);
      for (int i = 0; i < e.rowCount(); ++i) {
        const QString table = e.text(i, e.columnIndex(u"table"));
        // Names such as <derived2> or <union1,2> stand for intermediate results and not for stored
        // tables, and reading those in full is normal.
        if (table.startsWith('<')) continue;
        // The access type ALL is a full table scan. With one, listing would slow down as charged
        // acts pile up.
        QVERIFY2(e.text(i, e.columnIndex(u"type")) != u"ALL"_s, qPrintable(table));
      }
    }
  }
};

// Supplies the main function together with the application object that the window tests need.
QTEST_MAIN(TestCharging)
#include "tst_Charging.moc"
