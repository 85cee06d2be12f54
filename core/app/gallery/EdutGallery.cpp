// The gallery's pictures of the eDUT panel of the RTD window, with an
// imported transfer, and of the batch sender: the registrations of electronic
// vehicle transfers still to send, one of them unticked.
#include "core/app/gallery/GalleryKit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "registries/edut/RTD_B_SVR_Unit.h"
#include "registries/edut/RTD_eDUT_Painel.h"

namespace {
// Any eDUT row already in the table, even a single one, makes this return without inserting, so a
// second run adds nothing. Rows of another type don't count.
void sampleRows() {
  DbConnection& db = DefaultConnection();
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro WHERE tipo = 'eDUT'")).text(0, 0).toInt() > 0) return;
  // CURDATE() dates the rows on the day of the run. Two rows stand at '[P] ENVIAR' and the third
  // at 'PENDENTE', so both states are there to be listed.
  db.exec(QStringLiteral(
      "INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf, data, selo, tipo, natureza, cecaf, cecaf_status,"
      " apres_cpf_cnpj, apres_nome, resumo) VALUES "
      "(1201, '00005', '118', '118', CURDATE(), 'CE0001234AB', 'eDUT', 'TRANSFERÊNCIA ELETRÔNICA DE VEÍCULO', 884512,"
      " '[P] ENVIAR', '529.982.247-25', 'JOSÉ CARLOS PEREIRA', 'Placa: PNX1A23 Chassi: 9BWZZZ377VT004251'),"
      "(1202, '00005', '119', '119', CURDATE(), 'CE0001235AB', 'eDUT', 'TRANSFERÊNCIA ELETRÔNICA DE VEÍCULO', 884530,"
      " '[P] ENVIAR', '111.444.777-35', 'MARIA APARECIDA DE SOUZA', 'Placa: OSB4C56 Chassi: 9BD17164LB5203911'),"
      "(1203, '00005', '120', '120', CURDATE(), 'CE0001236AB', 'eDUT', 'TRANSFERÊNCIA ELETRÔNICA DE VEÍCULO', 884577,"
      " 'PENDENTE', '390.533.447-05', 'ANTONIO FERREIRA LIMA', 'Placa: HWK7E89 Chassi: 93HGE6850BZ101234')"));
}

const Gallery::Section kEdut("62_edut", [] {
  sampleRows();
  {
    // The inner block destroys the panel before the sender window is built.
    TRTD_eDUT_Painel p;
    p.DBTCECAF->setText(QStringLiteral("884512"));
    // A combo box that is not editable can select only text it already lists, so the item is added
    // before setCurrentText.
    p.DBTCECAF_STATUS->addItem(QStringLiteral("[P] ENVIAR"));
    p.DBTCECAF_STATUS->setCurrentText(QStringLiteral("[P] ENVIAR"));
    p.DE_DBTRESUMO->setPlainText(QStringLiteral(
        "Placa: PNX1A23 Chassi: 9BWZZZ377VT004251 Renavam: 00123456789 Crv: 012345678901 Marca/Modelo: VW/GOL 1.0 "
        "Ano do Modelo: 2019 Código da Marca:  Ano da fabricação: 2018 Cor: BRANCA Código da Cor: "));
    p.resize(900, 240);
    p.show();
    // The layout must be finished before grab(), which takes the widget as it stands.
    Gallery::settle();
    Gallery::save(p.grab().toImage(), QStringLiteral("rtd_edut_painel"));
  }
  TRTD_B_SVR w(&Gallery::mainWindow());
  // Loading comes before the click, which is meant for a row of the filled grid.
  w.Carregar();
  w.DBGridCellClick(1, 0);
  w.show();
  Gallery::settle();
  Gallery::saveDialog(w, QStringLiteral("rtd_edut_envio"));
  w.close();
});
}  // namespace
