/*
 * Finds pointed titles whose deadline has passed and stores each as protested (PT) or returned
 * (DV). The list query feeds carregar, which proposes a solution for each title; ordenarSelecao
 * and numerar then give a selection its order and its book positions or return process numbers.
 * confirmar does the storing: under the book lock it checks that the titles are still open,
 * numbers them again from the last stored values and runs the text built by script in a
 * transaction. marcarIrregular is a separate way out that needs no numbers. Protest date, seals
 * and allegation text must already be in the titles, since numbering does not set them.
 */
#include "protest/deadline_after/ProtestoProtestar.h"

#include <QHash>
#include <algorithm>

#include "cashier/seals/SealReservations.h"
#include "core/books/BookLock.h"
#include "core/data/CadastroCache.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "protest/record/Auditoria.h"

// A title with neither PT nor DV as solution has no status text, in line with script, which writes
// nothing for such a title.
QString TituloProtestar::rsStatus() const {
  if (solucao == QLatin1String("PT")) return QStringLiteral("PROTESTADO");
  if (solucao == QLatin1String("DV")) return QStringLiteral("DEVOLVIDO");
  return QString();
}

namespace {
// Pads with zeros to three digits but does not cut longer numbers: 7 becomes 007 and 1234 stays
// 1234. n6 works the same way with six digits.
QString n3(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }
QString n6(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }
// Display form for messages and the audit text; an invalid date gives an empty string. iso gives
// the form that goes into the SQL.
QString br(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
QString iso(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

// Uses the numbers numerar has set, so call it after numbering. A protest in book 12, sheet 7
// reads "L:012 F:007" followed by the side text; a return with process 42 reads "000042".
QString TituloProtestar::rsEscrituracao() const {
  if (solucao == QLatin1String("PT"))
    return QStringLiteral("L:") + n3(rsLivro) + QStringLiteral(" F:") + n3(rsFolha) + rsFlado;
  if (solucao == QLatin1String("DV")) return n6(rsProcesso);
  return QString();
}

namespace ProtestoProtestar {

// The first two characters of each entry are the code that marcarIrregular stores, so they must
// stay two digits. Entry 12 has a different dash after its code, so splitting at " - " would not
// work for the whole list. The codes jump from 70 to 98, so a position in the list cannot be
// turned into a code by adding one.
const QStringList& irregularidades() {
  // Built at the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QStringList l = {
        QStringLiteral("01 - Data da apresentação inferior à data de vencimento"),
        QStringLiteral("02 - Falta de comprovante da prestação de serviço"),
        QStringLiteral("03 - Nome do sacado incompleto/incorreto"),
        QStringLiteral("04 - Nome do cedente incompleto/incorreto"),
        QStringLiteral("05 - Nome do sacador incompleto/incorreto"),
        QStringLiteral("06 - Endereço do sacado insuficiente"),
        QStringLiteral("07 - CNPJ/CPF do sacado inválido/incorreto"),
        QStringLiteral("08 - CNPJ/CPF incompatível c/ o nome do sacado/sacador/avalista"),
        QStringLiteral("09 - CNPJ/CPF do sacado incompatível com o tipo de documento"),
        QStringLiteral("10 - CNPJ/CPF do sacador incompatível com a espécie"),
        QStringLiteral("11 - Título aceito sem a assinatura do sacado"),
        QStringLiteral("12 – Título aceito rasurado ou rasgado"),
        QStringLiteral("13 - Título aceito – falta título (ag ced: enviar)"),
        QStringLiteral("14 - CEP incorreto"),
        QStringLiteral("15 - Praça de pagamento incompatível com endereço"),
        QStringLiteral("16 - Falta número do título"),
        QStringLiteral("17 - Título sem endosso do cedente ou irregular"),
        QStringLiteral("18 - Falta data de emissão do título"),
        QStringLiteral("19 - Título aceito: valor por extenso diferente do valor por numérico"),
        QStringLiteral("20 - Data de emissão posterior ao vencimento"),
        QStringLiteral("21 - Espécie inválida para protesto"),
        QStringLiteral("22 - CEP do sacado incompatível com a praça de protesto"),
        QStringLiteral("23 - Falta espécie do título"),
        QStringLiteral("24 - Saldo maior que o valor do título"),
        QStringLiteral("25 - Tipo de endosso inválido"),
        QStringLiteral("26 - Devolvido por ordem judicial"),
        QStringLiteral("27 - Dados do título não conferem com disquete"),
        QStringLiteral("28 - Sacado e Sacador/Avalista são a mesma pessoa"),
        QStringLiteral("29 - Corrigir a espécie do título"),
        QStringLiteral("30 - Aguardar um dia útil após o vencimento para protestar"),
        QStringLiteral("31 - Data do vencimento rasurada"),
        QStringLiteral("32 - Vencimento – extenso não confere com número"),
        QStringLiteral("33 - Falta data de vencimento no título"),
        QStringLiteral("34 - DM/DMI sem comprovante autenticado ou declaração"),
        QStringLiteral("35 - Comprovante ilegível para conferência e microfilmagem"),
        QStringLiteral("36 - Nome solicitado não confere com emitente ou sacado"),
        QStringLiteral("37 - Confirmar se são 2 emitentes. Se sim, indicar os dados dos 2"),
        QStringLiteral("38 - Endereço do sacado igual ao do sacador ou do portador"),
        QStringLiteral("39 - Endereço do apresentante incompleto ou não informado"),
        QStringLiteral("40 - Rua / Número inexistente no endereço"),
        QStringLiteral("41 - Informar a qualidade do endosso (M ou T)"),
        QStringLiteral("42 - Falta endosso do favorecido para o apresentante"),
        QStringLiteral("43 - Data da emissão rasurada"),
        QStringLiteral("44 - Protesto de cheque proibido – motivo 20/25/28/30 ou 35"),
        QStringLiteral("45 - Falta assinatura do emitente no cheque"),
        QStringLiteral("46 - Endereço do emitente no cheque igual ao do banco sacado"),
        QStringLiteral("47 - Falta o motivo da devolução no cheque ou motivo ilegível"),
        QStringLiteral("48 - Falta assinatura do sacador no título"),
        QStringLiteral("49 - Nome do apresentante não informado/incompleto/incorreto"),
        QStringLiteral("50 - Erro de preenchimento do título"),
        QStringLiteral("51 - Título com direito de regresso vencido"),
        QStringLiteral("52 - Título apresentado em duplicidade"),
        QStringLiteral("53 - Título já protestado"),
        QStringLiteral("54 - Letra de Câmbio vencida – falta aceite do sacado"),
        QStringLiteral("55 - Título – falta tradução por tradutor público"),
        QStringLiteral("56 - Falta declaração de saldo assinada no título"),
        QStringLiteral("57 - Contrato de Câmbio – falta conta gráfica"),
        QStringLiteral("58 - Ausência do Documento Físico"),
        QStringLiteral("59 - Sacado Falecido"),
        QStringLiteral("60 - Sacado Apresentou Quitação do Título"),
        QStringLiteral("61 - Título de outra jurisdição territorial"),
        QStringLiteral("62 - Título com emissão anterior à concordata do sacado"),
        QStringLiteral("63 - Sacado consta na lista de falência"),
        QStringLiteral("64 - Apresentante não aceita publicação de edital"),
        QStringLiteral("65 - Dados do sacador em branco ou inválido"),
        QStringLiteral("66 - Titulo sem autorização para protesto por edital"),
        QStringLiteral("67 - Valor divergente entre título e comprovante"),
        QStringLiteral("68 - Condomínio não pode ser protestado -para fins falimentares"),
        QStringLiteral("69 - Vedada a intimação por edital para protesto falimentar"),
        QStringLiteral("70 - Dados do Cedente em branco ou inválido"),
        QStringLiteral("98 - Retirado por falta de prazo para o repasse da guia de recolhimento (PGFN)"),
  };
  return l;
}

// The inner query computes the dates and the outer one filters on them, because a WHERE cannot use
// an alias of its own SELECT. Titles without a notification date need the separate OR branch: a
// comparison with a NULL deadline is not true and would drop them. The column order is a contract
// with carregar, which reads by index, so a new column belongs at the end or the indexes must move
// with it.
QString listaSql() {
  // The deadline is the third business day after the notification; a title
  // not notified but with a return request is due at its request date.
  return QStringLiteral(
      "SELECT id, numero, data, tit_especie_sigla, tit_numero, tit_valorprotestado, dev_cpf_cnpj, dev_nome,\r"
      "       apres_cpf_cnpj, proc_eletronico, ap_notforma, ap_notdata, ap_notar_envio,\r"
      "       TEMP_DataLimite, AP_DataPT, dv_data, custas_vrsacrescimo,\r"
      "       IF(TEMP_DataLimite IS NULL AND dv_data IS NOT NULL, dv_data, TEMP_DataLimite) AS AP_DataLimite\r"
      "FROM (SELECT t.*, sistema_funcoes_IncDiaUtil(t.ap_notdata, 3) AS TEMP_DataLimite,\r"
      "             sistema_funcoes_IncDiaUtil(t.ap_notdata, 4) AS AP_DataPT\r"
      "        FROM tb_protesto t\r"
      "       WHERE t.situacao = 'APONTADO' AND t.custas_aguardar = 'NÃO'\r"
      "         AND ((t.ap_notdata IS NOT NULL AND t.ap_notdata < CURDATE())\r"
      "           OR (t.ap_notdata IS NULL AND t.dv_data IS NOT NULL))) p\r"
      "WHERE TEMP_DataLimite < CURDATE() OR (ap_notdata IS NULL AND dv_data IS NOT NULL)\r"
      "ORDER BY data, numero");
}

QList<TituloProtestar> carregar(DbConnection& db) {
  const DbResult r = db.query(listaSql());
  QList<TituloProtestar> out;
  out.reserve(r.rowCount());
  // A NULL date becomes an invalid QDate, which is how the rest of the code tells that a date is
  // absent.
  auto d = [&](int row, int col) { return r.isNull(row, col) ? QDate() : DbText::toDate(r.text(row, col)); };
  for (int i = 0; i < r.rowCount(); ++i) {
    TituloProtestar t;
    t.id = r.text(i, 0).toLongLong();
    t.numero = r.text(i, 1).toInt();
    t.data = d(i, 2);
    t.especieSigla = r.text(i, 3);
    t.titNumero = r.text(i, 4);
    t.valorProtestado = r.text(i, 5);
    t.devDoc = r.text(i, 6);
    t.devNome = r.text(i, 7);
    t.apresDoc = r.text(i, 8);
    t.eletronico = r.text(i, 9);
    t.notForma = r.text(i, 10);
    t.notData = d(i, 11);
    t.notArEnvio = d(i, 12);
    t.tempDataLimite = d(i, 13);
    t.dataPT = d(i, 14);
    t.dvData = d(i, 15);
    t.vrsAcrescimo = r.text(i, 16);
    t.dataLimite = d(i, 17);
    // Decided after the other fields of the row are filled, so the test sees the loaded title. It
    // is a proposal: the later steps read solucao again, and changing it before numbering changes
    // what is stored.
    t.solucao = t.temPedidoDevolucao() ? QStringLiteral("DV") : QStringLiteral("PT");
    out << t;
  }
  // The query orders by entry date and number; this puts the earliest deadline first instead. It
  // sorts on AP_DataLimite, so a title that was not notified takes its place by its return request
  // date.
  std::stable_sort(out.begin(), out.end(), [](const TituloProtestar& a, const TituloProtestar& b) {
    if (a.dataLimite != b.dataLimite) return a.dataLimite < b.dataLimite;
    return a.numero < b.numero;
  });
  return out;
}

// Gives the first weekday after limite that feriado does not report as a holiday. With a limit on
// a Friday, Saturday and Sunday are passed and Monday is returned; if Monday is a holiday, Tuesday
// is tried next. The search stops with an exception after 3660 days, so a calendar that marks
// every day as a holiday cannot loop forever.
QDate dataProtesto(const QDate& limite, const std::function<bool(const QDate&)>& feriado) {
  QDate d = limite.addDays(1);
  // Every weekend day and holiday in a row is passed, so a holiday never
  // becomes a protest date.
  for (int guard = 0; guard < 3660; ++guard) {
    // Qt counts Monday as 1 and Sunday as 7, so below 6 means Monday to Friday. The holiday test
    // runs for weekdays alone.
    if (d.dayOfWeek() < 6 && !feriado(d)) return d;
    d = d.addDays(1);
  }
  throw Exception(QStringLiteral("Calendário de feriados inválido: nenhum dia útil após ") + br(limite) + u'.');
}

namespace {
// The leading zero lets an empty setting read as 0, and "25" becomes "025", still 25 in base ten.
// Text that is not a number also gives 0, because toInt returns 0 when it fails.
int settingInt(const QString& code) { return (QStringLiteral("0") + GetCadastroValue(code).trimmed()).toInt(); }
}  // namespace

// Fills the limits alone; the position in the same structure comes from ultimaPosicao.
TPaginacao limitesDoLivro() {
  TPaginacao p;
  p.MaxFolha = settingInt(QStringLiteral("PRTPRTMNL"));
  p.MaxItens = settingInt(QStringLiteral("PRTPRTMNF"));
  p.MaxVerso = GetCadastroValue(QStringLiteral("PRTPRTUVR")).trimmed() == QLatin1String("SIM");
  return p;
}

// Returns the last used position, not the next free one: numerar calls Calcular before it takes a
// value. The limits are copied along because they travel in the same structure as the position.
// Within the highest book, the highest sheet and then the highest item on it count as last.
TPaginacao ultimaPosicao(DbConnection& db, const TPaginacao& limites) {
  TPaginacao p = limites;
  const DbResult r = db.query(QStringLiteral(
      "SELECT pt_livro, pt_folha, pt_folhan FROM tb_protesto\r"
      "WHERE pt_livro = (SELECT MAX(pt_livro) FROM tb_protesto)\r"
      "ORDER BY pt_folha DESC, pt_folhan DESC LIMIT 1"));
  // Also reached when titles exist but none has a book yet: MAX is then NULL, and the comparison
  // with NULL matches no row.
  if (r.rowCount() == 0) {
    p.Livro = p.Folha = p.Itens = 1;
  } else {
    p.Livro = r.text(0, 0).toInt();
    p.Folha = r.text(0, 1).toInt();
    p.Itens = r.text(0, 2).toInt();
  }
  p.Verso.clear();
  return p;
}

// Returns the highest process number in use, or 1 when there is none. numerar adds one before each
// use, so a highest number of 41 makes the next returns 42 and 43.
int baseProcessoDevolucao(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("select ifnull(max(dv_processo),1) from tb_protesto"));
  return (QStringLiteral("0") + (r.rowCount() ? r.text(0, 0) : QString())).toInt();
}

// Numbers follow the order of the list, so sort it first. Protests and returns count separately:
// with base 41, the selection DV, PT, DV gets process 42, the next book position, and process 43.
// The work is done on a copy, so an exception on the way leaves the caller's list as it was.
void numerar(QList<TituloProtestar>& selecao, TPaginacao posicao, int baseProcesso) {
  QList<TituloProtestar> out = selecao;
  int processo = baseProcesso;
  for (TituloProtestar& t : out) {
    if (t.solucao == QLatin1String("PT")) {
      posicao.Calcular();
      t.rsLivro = posicao.Livro;
      t.rsFolha = posicao.Folha;
      t.rsFolhan = posicao.Itens;
      t.rsFlado = posicao.Verso;
      // The numbers of the other kind are cleared, so a title whose solution was switched after an
      // earlier numbering does not keep stale values.
      t.rsProcesso = 0;
    } else if (t.solucao == QLatin1String("DV")) {
      t.rsProcesso = ++processo;
      t.rsLivro = t.rsFolha = t.rsFolhan = 0;
      t.rsFlado.clear();
    }
  }
  selecao = out;
}

// Compares the solution codes as text, so DV comes before PT and returns stand ahead of protests.
// Within each kind the order is deadline, then title number, and this decides who gets the lower
// numbers.
void ordenarSelecao(QList<TituloProtestar>& selecao) {
  std::stable_sort(selecao.begin(), selecao.end(), [](const TituloProtestar& a, const TituloProtestar& b) {
    if (a.solucao != b.solucao) return a.solucao < b.solucao;
    if (a.dataLimite != b.dataLimite) return a.dataLimite < b.dataLimite;
    return a.numero < b.numero;
  });
}

// Each line takes a field name, the old value and the new value. Titles that are not PT get the
// return text, which fits because script passes on PT and DV alone. Call it after numbering, or
// the text records the wrong book or process.
QString auditoria(const TituloProtestar& t) {
  TAuditoriaTexto a;
  if (t.solucao == QLatin1String("PT")) {
    a.linha(QStringLiteral("Situação"), QStringLiteral("APONTADO"), QStringLiteral("PROTESTADO"))
        .linha(QStringLiteral("Protesto [Data]"), QString(), br(t.rsData))
        .linha(QStringLiteral("Protesto [Selo]"), QString(), t.rsSelo)
        .linha(QStringLiteral("Protesto [SeloDG]"), QString(), t.rsSeloDg)
        .linha(QStringLiteral("Protesto [Livro]"), QString(), n3(t.rsLivro))
        .linha(QStringLiteral("Protesto [Folha]"), QString(), n3(t.rsFolha) + t.rsFlado);
  } else {
    a.linha(QStringLiteral("Situação"), QStringLiteral("APONTADO"), QStringLiteral("DEVOLVIDO"))
        .linha(QStringLiteral("Devolução [Data]"), br(t.dvData), br(t.rsData))
        .linha(QStringLiteral("Devolução [Selo]"), QString(), t.rsSelo)
        .linha(QStringLiteral("Devolução [Processo]"), QString(), n6(t.rsProcesso));
  }
  return a.texto();
}

// Builds the statements without running them. Each title contributes its update, its audit record
// and then the use of its seals. The updates match by id and do not check the state again, so the
// check in confirmar has to come first.
QString script(DbConnection& db, const QList<TituloProtestar>& selecao, const QString& usuario) {
  auto q = [&](const QString& s) { return db.quote(s); };
  // Blank text is stored as NULL and other text is trimmed and quoted, so an unset seal does not
  // end up as an empty string.
  auto opt = [&](const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("NULL") : q(s.trimmed()); };
  QStringList out{QStringLiteral("/*ERRO_PRT_000005*/")};
  for (const TituloProtestar& t : selecao) {
    const bool pt = t.solucao == QLatin1String("PT");
    if (!pt && t.solucao != QLatin1String("DV")) continue;
    QString upd;
    // All values go into one arg call, which replaces the markers in a single pass; with chained
    // calls, a "%1" typed into the allegation would be taken as a marker. The allegation is cut to
    // 40 characters before trimming.
    if (pt)
      upd = QStringLiteral("UPDATE tb_protesto SET situacao = 'PROTESTADO', pt_selo = %1, pt_selo_digitalizacao = %2, "
                           "pt_data = %3, pt_livro = %4, pt_folha = %5, pt_folhan = %6, pt_flado = %7, pt_alegou = %8 "
                           "WHERE id = %9;")
                .arg(opt(t.rsSelo), opt(t.rsSeloDg), q(iso(t.rsData)), QString::number(t.rsLivro),
                     QString::number(t.rsFolha), QString::number(t.rsFolhan), q(t.rsFlado), opt(t.rsAlegou.left(40)),
                     QString::number(t.id));
    else
      upd = QStringLiteral("UPDATE tb_protesto SET situacao = 'DEVOLVIDO', dv_selo = %1, dv_selodg = %2, dv_data = %3, "
                           "dv_processo = %4 WHERE id = %5;")
                .arg(opt(t.rsSelo), opt(t.rsSeloDg), q(iso(t.rsData)), QString::number(t.rsProcesso),
                     QString::number(t.id));
    out << upd
        << Auditoria::insertSql(q, usuario,
                                pt ? QStringLiteral("PROCESSO - Protestar Título") : QStringLiteral("PROCESSO - Devolver Título"),
                                q(QString::number(t.numero)), auditoria(t));
    // The seal use refers to the title by its number, not by the row id used in the updates. A
    // blank seal adds no statement, matching the NULL stored in the title.
    const SealUse use{0, QStringLiteral("tb_protesto"), QString::number(t.numero)};
    if (!t.rsSelo.trimmed().isEmpty()) out << Seals::consumeSql(db, 5, {t.rsSelo}, use);
    if (!t.rsSeloDg.trimmed().isEmpty()) out << Seals::consumeSql(db, 1, {t.rsSeloDg}, use);
  }
  return out.join(QStringLiteral("\r\n"));
}

// Any numbers the titles already carry are replaced here, so the stored ones can differ from those
// seen before. The result goes back through selecao. An empty selection stores nothing.
void confirmar(DbConnection& db, QList<TituloProtestar>& selecao, const TPaginacao& limites, const QString& usuario) {
  QList<TituloProtestar> feito;
  BookLock::run(db, QStringLiteral("PRTPRT"), [&] {
    // The work runs on a copy, and the caller's list is replaced after the lock run has returned.
    // If an exception leaves the run, the caller keeps its former values.
    feito = selecao;
    QStringList ids;
    for (const TituloProtestar& t : feito) ids << QString::number(t.id);
    if (ids.isEmpty()) return;
    // Another desk may have stored one of these titles meanwhile.
    const DbResult r = db.query(QStringLiteral("select count(*) from tb_protesto where id in (%1) and situacao = "
                                               "'APONTADO' for update")
                                    .arg(ids.join(u',')));
    // The whole selection must still be open: with three titles chosen and two still APONTADO,
    // nothing is stored. A title listed twice fails too, since its row is counted once but its id
    // twice. Titles with neither solution are counted here as well, although script skips them.
    if (r.text(0, 0).toInt() != ids.size())
      throw Exception(QStringLiteral("Título já processado em outra estação."));
    // What the desks before stored is read after the lock.
    numerar(feito, ultimaPosicao(db, limites), baseProcessoDevolucao(db));
    // One call carries the updates, audit records and seal uses of the whole selection. It stays
    // inside the lock, so the numbers just read are written before the lock is given up.
    ExecInTransaction(script(db, feito, usuario), &db);
  });
  selecao = feito;
}

// Accepts a full entry of irregularidades or a bare code, since two characters are kept: "14 - CEP
// incorreto" stores 14. The state condition protects a title that was protested or returned
// meanwhile; the update then matches no row.
void marcarIrregular(DbConnection& db, qint64 id, const QString& codigo) {
  ExecInTransaction(QStringLiteral("/*ERRO_PRT_000006*/\r\nUPDATE tb_protesto SET situacao = 'IRREGULAR', "
                                   "ir_irregularidade = %1 WHERE id = %2 AND situacao = 'APONTADO';")
                        .arg(db.quote(codigo.left(2)), QString::number(id)),
                    &db);
}

}  // namespace ProtestoProtestar
