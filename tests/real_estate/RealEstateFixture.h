#pragma once
// What the receipt-book tests share: the desk's module on the test schema,
// attendances with their act lines, books made the way the program makes
// them, and second desks on the same schema.
#include <QtTest>
#include <memory>

#include "ModuleDesk.h"
#include "core/db/DbConnection.h"
#include "real_estate/talao/TalaoNovo.h"

struct RealEstateDesk : ModuleDesk {
  void openDesk() { dm_ = LoginFixture::makeDModule(dir_); }
  std::unique_ptr<DbConnection> desk() {
    auto c = std::make_unique<DbConnection>(QStringLiteral("desk"));
    c->setParams(db().params());
    c->open();
    return c;
  }
  void clearAll() {
    for (const char* t : {"db_ri_01_protocolo_atos_pessoal", "db_ri_01_protocolo_atos_real", "db_ri_01_protocolo_atos",
                          "db_ri_01_protocolo", "db_ri_00_talao_ocorrencias", "db_ri_00_talao_real",
                          "db_ri_00_talao_pessoal", "db_ri_00_talao", "caixa_mov_itens", "caixa_mov_atendimento"})
      db().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
    db().exec(QStringLiteral("update db_ri_numeracao set ultimo = 0"));
  }
  // A paid (status 3) or unpaid attendance of `daysAgo` days with act lines
  // of these codes; returns its id.
  int attendance(const QString& cliente, const QStringList& codes, int status = 3, int daysAgo = 0,
                 const QString& cpf = QStringLiteral("111.444.777-35")) {
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, cliente_cpf_cnpj, observacao, "
                             "status_pgto) values (NULL, now() - interval %1 day, %2, %3, 'obs', %4)")
                  .arg(QString::number(daysAgo), db().quote(cliente), db().quote(cpf), QString::number(status)));
    const int id = int(db().lastInsertId());
    for (const QString& c : codes)
      line(id, c, 1, QStringLiteral("100.00"));
    return id;
  }
  void line(int atendimento, const QString& code, int aux, const QString& valorDoc) {
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, ato_qtde_auxiliar, ato_valor_doc, "
                             "ato_descricao) values (%1, %2, %3, %4, %5)")
                  .arg(QString::number(atendimento), db().quote(code), QString::number(aux), valorDoc,
                       db().quote(QStringLiteral("ATO ") + code)));
  }
  // A book as the program writes it, for an attendance of those codes.
  int book(DbConnection& c, int atendimento) {
    NovoTalao d;
    d.atendimentoId = atendimento;
    d.apresentante = c.query(QStringLiteral("select cliente from caixa_mov_atendimento where id = %1").arg(atendimento))
                         .text(0, 0);
    return TalaoNovo::Gravar(c, d, TalaoNovo::LerAtos(c, atendimento));
  }
  int book(int atendimento) { return book(db(), atendimento); }
  void occurrence(int talao, int tipo) {
    db().exec(QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo) values (%1, %2)")
                  .arg(talao)
                  .arg(tipo));
  }
  int count(const QString& table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
};
