// The gallery's pictures of the property records: the property record, the
// properties of a receipt book with a search, the street record and search,
// the personal index and the entry data of a book. An empty schema gets a few
// streets, properties and a client first.
#include "core/app/gallery/GalleryKit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "real_estate/entrada/RI_00_Talao_02_Entrada_Unit.h"
#include "real_estate/logradouros/Logradouros.h"
#include "real_estate/logradouros/RI_99_Logradouros_Busca_Unit.h"
#include "real_estate/logradouros/RI_99_Logradouros_Cadastro_Unit.h"
#include "real_estate/pessoal/Pessoal.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"
#include "real_estate/real/RI_04_Real_Cadastro_Unit.h"
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"

#include <QLineEdit>

namespace {
// First cell of a query as a number. Empty or non-numeric text gives 0, which callers use as "none
// found".
int scalar(const QString& sql) { return DefaultConnection().query(sql).text(0, 0).toInt(); }

// Each table is checked on its own, so a partly filled schema gets just the missing records.
// Streets come before properties, and the client before the personal index, because the later ones
// refer to the earlier.
void demoRows() {
  DbConnection& db = DefaultConnection();
  if (scalar(QStringLiteral("select count(*) from db_ri_99_logradouros")) == 0) {
    LogradouroRegistro r;
    r.numero = QStringLiteral("12");
    r.cep = QStringLiteral("60160-230");
    r.descricao = QStringLiteral("DA AV. SANTOS DUMONT ATÉ A RUA TORRES CÂMARA");
    // One street with two successive names: RUA DAS FLORES from 1950 and RUA JOAQUIM NABUCO from
    // 1988. The leading 0 stands where an id would go, as the names are new.
    r.nomes = {{0, QDate(1950, 1, 1), QStringLiteral("LEI MUNICIPAL 120/1950"), QStringLiteral("RUA DAS FLORES"),
                QStringLiteral("ALDEOTA")},
               {0, QDate(1988, 3, 15), QStringLiteral("LEI MUNICIPAL 6.321/1988"),
                QStringLiteral("RUA JOAQUIM NABUCO"), QStringLiteral("ALDEOTA")}};
    Logradouros::Gravar(db, r);
    LogradouroRegistro s;
    s.numero = QStringLiteral("30");
    s.cep = QStringLiteral("60060-100");
    s.nomes = {{0, QDate(1970, 6, 1), QStringLiteral("DECRETO 44/1970"), QStringLiteral("AV. BEIRA MAR"),
                QStringLiteral("MEIRELES")}};
    Logradouros::Gravar(db, s);
  }
  if (scalar(QStringLiteral("select count(*) from db_ri_04_real")) == 0) {
    // A property points at a street name, not at the street, so the generated ids of the names are
    // looked up by their text. A name that is not there gives 0.
    const int nabuco = scalar(QStringLiteral("select id from db_ri_99_logradouros_items where nome = 'RUA JOAQUIM NABUCO'"));
    const int beira = scalar(QStringLiteral("select id from db_ri_99_logradouros_items where nome = 'AV. BEIRA MAR'"));
    const struct {
      int rua;
      const char* matricula;
      const char* numero;
      const char* tipo;
      const char* area;
    } demos[] = {{nabuco, "12345", "1020", "CASA", "360,0000 m²"},
                 {nabuco, "12346", "1020A", "LOJA", "45,5000 m²"},
                 {beira, "23001", "3500", "APTO", "128,7500 m²"}};
    for (const auto& d : demos) {
      RealRegistro r = RealCadastro::Novo();
      r.logradouro = d.rua;
      r.pos_logradouro = beira;
      r.matricula_numero = QString::fromLatin1(d.matricula);
      r.logradouro_numero = QString::fromLatin1(d.numero);
      r.cad_tipo = QString::fromLatin1(d.tipo);
      // The matrícula with a 0 in front: "12345" becomes "012345".
      r.cad_municipal = QStringLiteral("0%1").arg(QString::fromLatin1(d.matricula));
      r.logradouro_testada_m_ = QStringLiteral("12,00 m");
      // The area holds a character outside ASCII, so it is read as UTF-8; the plain ASCII fields
      // above can be read as Latin-1.
      r.area_terreno_m2 = QString::fromUtf8(d.area);
      r.loteamento_nome = QStringLiteral("JARDIM AMÉRICA");
      // The title uses the house number, so it is composed after that field is set.
      r.titulo = RealCadastro::ComporTitulo(QStringLiteral("RUA"), r.logradouro_numero, QString());
      RealCadastro::Gravar(db, r, false);
    }
  }
  if (scalar(QStringLiteral("select count(*) from db_sist_cliente")) == 0) {
    db.exec(QStringLiteral("insert into db_sist_cliente (cpfCnpj, nomeCompleto) values ('111.444.777-35', "
                           "'MARIA APARECIDA DE SOUZA')"));
    // The history row takes the id of the client inserted just before; no other insert may come
    // between the two.
    db.exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) values (%1, "
                           "'MARIA APARECIDA DE SOUZA')")
                .arg(db.lastInsertId()));
  }
  // The index card is made from a client's history row, not from the client row itself.
  if (scalar(QStringLiteral("select count(*) from db_ri_05_pessoal")) == 0)
    Pessoal::GerarFicha(db, scalar(QStringLiteral("select min(id) from db_sist_cliente_historico")));
}

Gallery::Section realEstateRecords("41_registro_imoveis_indicadores", [] {
  using namespace Gallery;
  try {
    demoRows();
  } catch (const std::exception& e) {
    qWarning("demo rows: %s", e.what());
    return;
  }
  // The handler is set before the windows are opened because the calls below open them without
  // giving this routine the dialog. It fills in the search of the three kinds it knows; other
  // dialogs are pictured as they come.
  pictureAnd([](QDialog& d, const DialogScript::Shown&) {
    try {
      if (auto* e = qobject_cast<TRI_04_Real_Entrada*>(&d)) {
        e->edBusca->setText(QStringLiteral("RUA"));
        e->AplicarFiltro();
        // The search text is applied before adding, so that the addition works on the filtered
        // properties.
        e->Adicionar();
      } else if (auto* p = qobject_cast<TRI_05_Pessoal_Busca*>(&d)) {
        p->edBusca->setText(QStringLiteral("%"));
        p->Pesquisar();
      } else if (auto* b = qobject_cast<TRI_99_Logradouros_Busca*>(&d)) {
        b->edBusca->setText(QStringLiteral("RUA"));
        b->Localizar();
      }
    } catch (const std::exception& e) {
      // An error in a search is only logged, so the dialog is still pictured and dismissed;
      // otherwise it would be left open.
      qWarning("gallery: %s", e.what());
    }
    settle();
    // If the handler is asked again for the same open dialog, the search runs once more but no
    // second picture is made.
    saveDialog(d, d.objectName());
    dismiss(d);
  });
  int real = scalar(QStringLiteral("select min(id) from db_ri_04_real"));
  TRI_04_Real_Cadastro::CRUD(real);
  const int talao = scalar(QStringLiteral("select min(id) from db_ri_00_talao"));
  TRI_04_Real_Entrada::Selecinar(talao);
  // The street record is opened by indice, whereas the properties above store the id of a name.
  int rua = scalar(QStringLiteral("select min(indice) from db_ri_99_logradouros_items"));
  TRI_99_Logradouros_Cadastro::CRUD(rua);
  int item = 0;
  TRI_99_Logradouros_Busca::Get(item);
  int pessoa = 0;
  TRI_05_Pessoal_Busca::Localizar(pessoa);
  // The entry data belongs to a book, so it is opened only when one exists.
  if (talao > 0) TRI_00_Talao_02_Entrada::Encaminhar(talao);
  // Puts the plain handler back, so that dialogs of later sections don't go through the searches
  // above.
  pictureAndDismiss();
});
}  // namespace
