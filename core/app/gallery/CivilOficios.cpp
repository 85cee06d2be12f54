// The gallery's pictures of the birth and death registers and of the received
// official letters: list, a new record, and a letter with its asset lines.
#include "core/app/gallery/GalleryKit.h"
#include "core/data/CadastroCache.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "real_estate/oficios/sist_Oficio_Recebido_Unit.h"
#include "registries/civil/PN_Nascimento_Unit.h"
#include "registries/civil/PN_Obito_Unit.h"

namespace {
// Fills a table only if it is empty, so rows already there are kept and the second section's call
// adds no duplicates.
void sampleRows() {
  DbConnection& db = DefaultConnection();
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_pn_nacimento")).text(0, 0).toInt() == 0)
    db.exec(QStringLiteral(
        "INSERT INTO tb_pn_nacimento (numero, livro, folha, data, nascNome, nascLocal, maeNome, paiNome, nascSexo) VALUES "
        "(1, 1, 1, '2026-03-02', 'MARIA CLARA SOUSA', 'MATERNIDADE DONA EVANGELINA ROSA', 'ANA SOUSA', 'JOSÉ SOUSA', 'FEMININO'),"
        "(2, 1, 2, '2026-03-03', 'PEDRO HENRIQUE LIMA', 'HOSPITAL SÃO MARCOS', 'JOANA LIMA', 'PAULO LIMA', 'MASCULINO')"));
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_pn_obito")).text(0, 0).toInt() == 0)
    db.exec(QStringLiteral("INSERT INTO tb_pn_obito (numero, livro, folha, data, nome, cpf, mae, obito_local) VALUES "
                           "(1, 1, 1, '2026-03-04', 'ANTÔNIO PEREIRA', '529.982.247-25', 'RITA PEREIRA', 'HOSPITAL GETÚLIO VARGAS')"));
  // One count covers both tables: the asset lines are added together with the letters. Letter 1
  // gets two lines bearing its id and number, letter 2 one line with its id and no number.
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS")).text(0, 0).toInt() == 0)
    db.exec(QStringLiteral(
        "INSERT INTO SISTEMA_OFICIOS (id, origem, tipo, numero, processo, data, instituicao, reparticao) VALUES "
        "(1, 'CNIB', 'INDISPONIBILIDADE', '202603020001', '0801234-56.2026.8.18.0140', '2026-03-02', 'TRIBUNAL DE JUSTIÇA', "
        "'1ª VARA CÍVEL'), (2, NULL, NULL, 'OF 12/2026', '0009876-11.2025.5.22.0001', '2026-03-05', 'JUSTIÇA DO TRABALHO', "
        "'2ª VARA DO TRABALHO');"
        "INSERT INTO SISTEMA_OFICIOS_BENS (indice, numero, tipo, pessoa_nome, pessoa_cpfcnpj, matricula_cnpj) VALUES "
        "(1, '202603020001', 'IMÓVEL', 'CARLOS ALBERTO NUNES', '529.982.247-25', '12.345'),"
        "(1, '202603020001', 'IMÓVEL', 'CARLOS ALBERTO NUNES', '529.982.247-25', '12.346'),"
        "(2, NULL, 'QUOTAS', 'EMPRESA EXEMPLO LTDA', '11.222.333/0001-81', '11.222.333/0001-81')"));
}

// Pictures a register's list and then a new record. W can be any window that has KernelPQ, Novo
// and Cancelar.
template <class W> void civilRegister(const char* name) {
  DbConnection& db = DefaultConnection();
  // Deleting first means that a second call, for the other register, doesn't leave the code stored
  // twice. The value holds two entries, one per line.
  db.exec(QStringLiteral("DELETE FROM sistema_cadastro WHERE CODIGO = 'CADPNXACV'; INSERT INTO sistema_cadastro (CODIGO, VALOR) "
                         "VALUES ('CADPNXACV', 'ACERVO PRÓPRIO\r\nACERVO INCORPORADO')"));
  // Must come after the insert and before the window is built, so that old cached values aren't
  // used in the picture.
  ClearCadastroCache();
  W w;
  w.resize(Gallery::mainWindow().size() - QSize(0, 92));
  w.show();
  // Calls the search's click handler directly, so that the list is filled before it is pictured.
  w.KernelPQ->PnPesquisarClick(w.KernelPQ->PnPesquisar);
  Gallery::settle();
  Gallery::save(w.grab().toImage(), QString::fromLatin1(name) + QStringLiteral("_lista"));
  w.Novo();
  Gallery::settle();
  Gallery::save(w.grab().toImage(), QString::fromLatin1(name) + QStringLiteral("_novo"));
  w.Cancelar();
}

// The key starts with a number because the gallery goes through its sections in key order, which
// puts 60 before 61.
const Gallery::Section kCivil("60_registro_civil", [] {
  sampleRows();
  civilRegister<TPN_Nascimento>("nascimento");
  civilRegister<TPN_Obito>("obito");
});

const Gallery::Section kOficios("61_oficios_recebidos", [] {
  sampleRows();
  Tsist_Oficio_Recebido w;
  w.show();
  Gallery::settle();
  Gallery::save(w.grab().toImage(), QStringLiteral("oficios_lista"));
  // Leaves the dataset on the first letter whose origin is CNIB, so that btEditarClick opens that
  // one. Among the sample rows it is the letter with two asset lines. Without a match the loop
  // runs to the end.
  for (w.ds_oficio->first(); !w.ds_oficio->eof(); w.ds_oficio->next())
    if (w.ds_oficio->fieldByName(QStringLiteral("origem"))->asString() == QLatin1String("CNIB")) break;
  w.btEditarClick();
  Gallery::settle();
  Gallery::save(w.grab().toImage(), QStringLiteral("oficios_cadastro"));
  w.btCancelarClick();
});
}  // namespace
