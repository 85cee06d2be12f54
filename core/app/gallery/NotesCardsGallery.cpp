// The gallery's pictures of the signature cards: the register on its list and
// a card being edited, the recognition list, the kind picker, the photo and
// fingerprint window and the recognition history. An empty schema gets a few
// demo cards and a recognition first.
#include <QComboBox>
#include <QFrame>
#include <memory>

#include "core/app/gallery/GalleryKit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "notes/autografo/Foto.h"
#include "notes/autografo/Notas_Autografo_Add_Unit.h"
#include "notes/autografo/Notas_Autografo_Estornar_Unit.h"
#include "notes/autografo/Notas_Autografo_FotoBio_Unit.h"
#include "notes/autografo/Notas_Autografo_Reconhecimento_Unit.h"
#include "notes/autografo/Notas_Autografo_Unit.h"

namespace {
// Demo cards go in only when the table has no card at all, so existing cards are left as they are.
void demoCards() {
  DbConnection& db = DefaultConnection();
  if (db.query(QStringLiteral("SELECT count(*) FROM tb_notas_autografo")).text(0, 0).toInt() > 0) return;
  // Two statements go in one call. The second finds the card's generated id through its numero,
  // 1201, so it depends on the first having inserted that card. The opening dates are one, two and
  // eleven years before the run, and the two SIM flags fall on different cards, which gives the
  // list some variety.
  db.exec(QStringLiteral(
      "INSERT INTO tb_notas_autografo (numero, tipo, dtabertura, cpf_cnpj, mf, nome, documento, documento_emissor, "
      "nacionalidade, estado_civil, profissao, end_uf, end_cidade, rel_incapaz, def_visual) VALUES "
      "(1201, 'PESSOA FÍSICA', curdate() - interval 2 year, '529.982.247-25', 'SRA', 'MARIA APARECIDA DE SOUZA', '1234567', "
      "'SSP/PI', 'BRASILEIRA', 'CASADA', 'PROFESSORA', 'PI', 'TERESINA', 'NÃO', 'NÃO'),"
      "(1202, 'PESSOA FÍSICA', curdate() - interval 11 year, '111.444.777-35', 'SR', 'JOSÉ CARLOS PEREIRA', '7654321', "
      "'SSP/PI', 'BRASILEIRO', 'SOLTEIRO', 'COMERCIANTE', 'PI', 'TERESINA', 'NÃO', 'SIM'),"
      "(1203, 'SINAL PÚBLICO', curdate() - interval 1 year, '390.533.447-05', 'SR', 'ANTÔNIO FERREIRA LIMA', '555111', "
      "'SSP/CE', 'BRASILEIRO', 'CASADO', 'TABELIÃO', 'CE', 'FORTALEZA', 'SIM', 'NÃO');"
      "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo, livro, folha, usuario) "
      "SELECT 'aB3dE5gH7jK', id, 'SEMELHANÇA', now(), 'B000123', NULL, NULL, 'ADMIN' FROM tb_notas_autografo WHERE numero = 1201"));
}

const Gallery::Section kCards("55_notas_autografo", [] {
  using namespace Gallery;
  // A failed insert is logged and the section goes on with whatever cards the table holds.
  try {
    demoCards();
  } catch (const std::exception& e) {
    qWarning("demo cards: %s", e.what());
  }
  TNotas_Autografo w;
  // The width follows the main window and the height is 92 less: 1200 by 800 gives 1200 by 708.
  w.resize(mainWindow().size() - QSize(0, 92));
  w.show();
  // The search is started by calling the click handler directly. It must run before the list is
  // pictured and before editing, which needs a card to work on.
  w.KernelPQ->PnPesquisarClick(w.KernelPQ->PnPesquisar);
  settle();
  save(w.grab().toImage(), QStringLiteral("autografo_lista"));
  w.ClickbtEditar();
  settle();
  save(w.grab().toImage(), QStringLiteral("autografo_ficha"));
  // Editing is cancelled once pictured, so the window is out of that state before the other
  // pictures.
  w.ClickbtCancelar();

  RecEntry a;
  a.id = 1;
  a.firma = 1201;
  a.nome = QStringLiteral("MARIA APARECIDA DE SOUZA");
  a.forma = QStringLiteral("SEMELHANÇA");
  // The copy carries over all the fields of the first entry; the four set below are what differs.
  RecEntry b = a;
  b.id = 2;
  b.firma = 1203;
  b.nome = QStringLiteral("ANTÔNIO FERREIRA LIMA");
  b.forma = QStringLiteral("DUT");
  // The entries are handed to the list in memory, so this picture needs no recognition stored for
  // them. The firma values repeat the numbers of two demo cards.
  w.FReconhecimentos->RecCDS = {a, b};
  w.FReconhecimentos->show();
  settle();
  save(w.FReconhecimentos->grab().toImage(), QStringLiteral("autografo_reconhecimento"));
  w.FReconhecimentos->hide();

  // Three dialogs alive at once: the gallery tells dialogs apart by their address.
  auto add = std::make_unique<TNotas_Autografo_Add>();
  // The lowest id is looked up because ids are generated and the schema may hold cards other than
  // the demo ones.
  add->Carregar(DefaultConnection().query(QStringLiteral("SELECT min(id) FROM tb_notas_autografo")).text(0, 0).toInt());
  add->show();
  settle();
  saveDialog(*add, QStringLiteral("autografo_forma"));
  add->close();
  auto foto = std::make_unique<TNotas_Autografo_FotoBio>();
  // Filler bytes make this field non-empty. The indicators are refreshed after the assignment so
  // that they can take it into account.
  foto->Esquerda = QByteArray(200, 'x');
  foto->AtualizarIndicadores();
  foto->show();
  settle();
  saveDialog(*foto, QStringLiteral("autografo_foto"));
  foto->close();
  auto h = std::make_unique<TNotas_Autografo_Estornar>();
  // The filter is set before Pesquisar() so that the search runs with it.
  h->cbLocal->setCurrentText(QStringLiteral("Todos"));
  h->Pesquisar();
  h->show();
  settle();
  saveDialog(*h, QStringLiteral("autografo_historico"));
  h->close();
});
}  // namespace
