#pragma once
// What the street, property, personal-index and entry-data tests share:
// streets with dated names, property records and clients written the way
// the program writes them.
#include <QtTest>

#include "RealEstateFixture.h"
#include "real_estate/logradouros/Logradouros.h"
#include "real_estate/real/RealCadastro.h"

struct RealRecordsDesk : RealEstateDesk {
  void clearRecords() {
    for (const char* t : {"db_ri_00_talao_real", "db_ri_00_talao_pessoal", "db_ri_04_real", "db_ri_05_pessoal",
                          "db_ri_99_logradouros_items", "db_ri_99_logradouros",
                          "db_sist_cliente_historico", "db_sist_cliente"})
      db().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
    db().exec(QStringLiteral("update db_ri_numeracao set ultimo = 0 where serie in ('REAL', 'PESSOAL')"));
  }
  // A street with its names (name, neighbourhood, date); returns the ids of the names in that order.
  QList<int> street(int numero, const QList<std::tuple<QString, QString, QDate>>& nomes) {
    LogradouroRegistro r;
    r.numero = QString::number(numero);
    r.cep = QStringLiteral("60000-000");
    for (const auto& [nome, bairro, data] : nomes) r.nomes.append({0, data, QStringLiteral("LEI 1"), nome, bairro});
    Logradouros::Gravar(db(), r);
    const int id = scalar(QStringLiteral("select max(id) from db_ri_99_logradouros")).toInt();
    QList<int> ids;
    for (const auto& [nome, bairro, data] : nomes)
      ids << scalar(QStringLiteral("select id from db_ri_99_logradouros_items where indice = %1 and nome = %2")
                        .arg(id)
                        .arg(db().quote(nome)))
                 .toInt();
    return ids;
  }
  int street(const QString& nome, const QString& bairro, int numero = 0) {
    return street(numero, {{nome, bairro, QDate(2000, 1, 1)}}).first();
  }
  // A property record on that street name.
  int imovelDe(int logradouro, const QString& matricula, const QString& numeroCasa = QString()) {
    RealRegistro r = RealCadastro::Novo();
    r.logradouro = logradouro;
    r.matricula_numero = matricula;
    r.logradouro_numero = numeroCasa;
    r.titulo = QStringLiteral("IMÓVEL ") + matricula;
    return RealCadastro::Gravar(db(), r, false);
  }
  // A client with `versions` versions of that name; returns the latest version id.
  int client(const QString& cpf, const QString& nome, int versions = 1) {
    db().exec(QStringLiteral("insert into db_sist_cliente (cpfCnpj, nomeCompleto) values (%1, %2)")
                  .arg(db().quote(cpf), db().quote(nome)));
    const int c = int(db().lastInsertId());
    for (int i = 0; i < versions; ++i)
      db().exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) values (%1, %2)")
                    .arg(c)
                    .arg(db().quote(nome)));
    return int(db().lastInsertId());
  }
};
