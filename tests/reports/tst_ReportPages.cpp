// Whole pages of the three kinds of template the offices print: a grouped
// list, a receipt and a master/detail list that breaks pages. Each page's
// footers are checked against the rows printed on that very page, and each
// object's clip rectangle against its expected box.
#include "SourceTree.h"
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"
#include "support/SampleReports.h"

namespace {

// A fixture that cannot be opened comes back as an empty array and raises no failure here; the
// callers pass the bytes straight on to ReportTemplate::read().
QByteArray fixture(const QString& name) {
  QFile f(SourceTree::testData("/") + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Wrapped lines are joined with nothing between them, so the comparisons do not depend on where a
// text was broken.
QString textOf(const PreparedItem& it) { return it.lines.join(QString()); }

// The inverse of money(). The dots must go before the comma turns into one: "R$ 1.234,50" becomes
// "1.234,50", then "1234,50", then "1234.50". A text that is no number gives 0. The parameter is a
// copy because remove() and replace() edit in place.
double amount(QString text) {
  return text.remove(QStringLiteral("R$ ")).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QString money(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

// Returns the first item of that name, or nullptr. The pointer refers into page.items, so it is
// good only as long as that page lives unchanged.
const PreparedItem* find(const PreparedPage& page, const QString& name) {
  for (const PreparedItem& it : page.items)
    if (it.name == name) return &it;
  return nullptr;
}

// States with 7, 4, 30 and 3 clients; client i owes i reais.
std::unique_ptr<MemoryDataSource> clients() {
  auto s = std::make_unique<MemoryDataSource>(QStringLiteral("Clientes"),
                                              QStringList{QStringLiteral("uf"), QStringLiteral("nome"), QStringLiteral("valor")});
  // GO stands after SP, out of alphabetical order, and the group footers are expected in this same
  // row order.
  const QList<QPair<QString, int>> states = {{QStringLiteral("BA"), 7}, {QStringLiteral("DF"), 4},
                                             {QStringLiteral("SP"), 30}, {QStringLiteral("GO"), 3}};
  int i = 0;
  for (const auto& [uf, n] : states)
    for (int k = 0; k < n; ++k) {
      ++i;
      // The name ends with the state, which lets the test tell from a printed row alone which
      // group it belongs to.
      s->addRow({uf, QStringLiteral("Cliente %1 – %2").arg(i).arg(uf), double(i)});
    }
  return s;
}

}  // namespace

class tst_ReportPages : public QObject {
  Q_OBJECT

 private slots:
  // Walks the items in printed order, keeps running sums of the rows met so far and compares each
  // footer with them at the moment it turns up. The check therefore relies on a footer standing
  // after its rows in the item list.
  void groupedListFootersSeeTheirOwnRows() {
    auto data = clients();
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(fixture(QStringLiteral("grouped_list.xml"))));
    // The engine gets a bare pointer while data keeps ownership. As data is declared before e, it
    // is destroyed after it.
    e.addDataSource(data.get());
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 4);
    QCOMPARE(e.countPages(), 4);

    QStringList pageFooters, groupFooters;
    QString state, lastName;
    // The group's count and sum live outside the page loop because a group may span pages: SP
    // holds clients 12 to 41, with 12 to 27 on page 2 and 28 to 41 on page 3. The page sum starts
    // again inside the loop.
    int inGroup = 0;
    double groupSum = 0, total = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
      double pageSum = 0;
      for (const PreparedItem& it : r.pages[p].items) {
        if (it.name == QLatin1String("Estado")) {
          state = textOf(it).section(QStringLiteral(": "), 1);
          // A group header starts the count afresh, so it has to be printed once per group. If the
          // SP header came again on page 3, the sum would restart there and the footer check would
          // fail.
          inGroup = 0;
          groupSum = 0;
        } else if (it.name == QLatin1String("Nome")) {
          lastName = textOf(it);
          QVERIFY2(lastName.endsWith(state), qPrintable(lastName));
          ++inGroup;
        } else if (it.name == QLatin1String("Valor")) {
          pageSum += amount(textOf(it));
          groupSum += amount(textOf(it));
          total += amount(textOf(it));
        } else if (it.name == QLatin1String("TotalGrupo")) {
          // The footer names its own group and adds up only that group's rows.
          QCOMPARE(textOf(it), QStringLiteral("Total de %1 (%2 clientes): %3").arg(state).arg(inGroup).arg(money(groupSum)));
          groupFooters << textOf(it);
        } else if (it.name == QLatin1String("Rodape")) {
          // The page footer shows the last row of its page and that page's rows only.
          QCOMPARE(textOf(it), QStringLiteral("Página %1 de 4: %2 até %3").arg(p + 1).arg(money(pageSum), lastName));
          pageFooters << textOf(it);
        } else if (it.name == QLatin1String("Geral")) {
          QCOMPARE(textOf(it), QStringLiteral("Geral: %1, último %2").arg(money(total), lastName));
        }
      }
    }
    // 44 clients owing 1 to 44 make 990. This also fails if the loop recognised no rows, in which
    // case its own comparisons would have had nothing to test.
    QCOMPARE(total, 44.0 * 45 / 2);
    // The loop compares just the footers it meets, so a missing one would go unnoticed there; the
    // full list fixes their number and order. DF, for example, is 8 + 9 + 10 + 11 = 38.
    QCOMPARE(groupFooters, (QStringList{QStringLiteral("Total de BA (7 clientes): 28,00"),
                                        QStringLiteral("Total de DF (4 clientes): 38,00"),
                                        QStringLiteral("Total de SP (30 clientes): 795,00"),
                                        QStringLiteral("Total de GO (3 clientes): 129,00")}));
    // Page 1 holds clients 1 to 11, which is 66, and so ends with the DF group; page 2 ends in the
    // middle of SP at client 27.
    QCOMPARE(pageFooters, (QStringList{QStringLiteral("Página 1 de 4: 66,00 até Cliente 11 – DF"),
                                       QStringLiteral("Página 2 de 4: 312,00 até Cliente 27 – SP"),
                                       QStringLiteral("Página 3 de 4: 483,00 até Cliente 41 – SP"),
                                       QStringLiteral("Página 4 de 4: 129,00 até Cliente 44 – GO")}));
  }

  void receiptFrameGrowsWithItsBandAndTextStaysInItsBox() {
    const QString longText = QStringLiteral("Reconhecimento de firma por semelhança com selo de autenticidade ").repeated(6);
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(fixture(QStringLiteral("receipt.xml"))));
    e.setVariable(QStringLiteral("Numero"), 1109);
    e.setVariable(QStringLiteral("Historico"), longText);
    e.setVariable(QStringLiteral("Valor"), 1234.5);
    e.setVariable(QStringLiteral("Escrevente"), QStringLiteral("José Araújo"));
    e.setVariable(QStringLiteral("Cidade"), QStringLiteral("Curitiba"));
    e.setVariable(QStringLiteral("Emissao"), QDate(2024, 3, 5));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 1);
    const PreparedPage& page = r.pages[0];
    const PreparedItem* historico = find(page, QStringLiteral("Historico"));
    const PreparedItem* moldura = find(page, QStringLiteral("Moldura"));
    const PreparedItem* divisa = find(page, QStringLiteral("Divisa"));
    const PreparedItem* assinatura = find(page, QStringLiteral("Assinatura"));
    QVERIFY(historico && moldura && divisa && assinatura);
    const double growth = historico->rect.height() - 40;
    // Makes sure the long text really outgrew its height of 40. With no growth, the position
    // checks below would hold without showing that anything moved.
    QVERIFY(growth > 20);
    // The signature moves down under the text; the frame and the divider reach the band's new bottom.
    QCOMPARE(assinatura->rect.top(), 5 * kUnitsPerMm + 24 + 55 + growth);
    QCOMPARE(moldura->rect.bottom(), assinatura->rect.bottom());
    // The larger y of the two end points is the lower end, whichever way the line was drawn.
    QCOMPARE(std::max(divisa->p1.y(), divisa->p2.y()), moldura->rect.bottom());
    QCOMPARE(find(page, QStringLiteral("Pagina"))->lines.join(QString()), QStringLiteral("Curitiba, 05 de março de 2024"));
    // Clip rectangles: text and bars inside their boxes, frames and lines whole.
    QList<QPair<QString, QRectF>> clips;
    for (const PreparedItem& it : page.items) clips.append({it.name, it.clipRect()});
    const auto mm = [](double v) { return v * kUnitsPerMm; };
    // Listed in the order in which the items stand on the page. An empty rectangle means that the
    // object is not clipped. The tops add up the 5 mm margin, the 24 units above the band and the
    // offset within it; objects below the text also add its growth.
    const QList<QPair<QString, QRectF>> expected = {
        {QStringLiteral("Cartorio"), QRectF(mm(5), mm(5), 340, 24)},
        {QStringLiteral("Moldura"), QRectF()},
        {QStringLiteral("Divisa"), QRectF()},
        {QStringLiteral("Traco"), QRectF()},
        {QStringLiteral("Historico"), QRectF(mm(5) + 5, mm(5) + 24 + 5, 240, 40 + growth)},
        {QStringLiteral("Valor"), QRectF(mm(5) + 255, mm(5) + 24 + 5, 80, 20)},
        {QStringLiteral("Assinatura"), QRectF(mm(5) + 10, mm(5) + 24 + 55 + growth, 230, 20)},
        {QStringLiteral("Pagina"), QRectF(mm(5), mm(95) - 16, 340, 16)},
    };
    // Compared first, so that expected[i] stays within range in the loop and an extra item on the
    // page is noticed.
    QCOMPARE(clips.size(), expected.size());
    for (int i = 0; i < clips.size(); ++i) {
      QCOMPARE(clips[i].first, expected[i].first);
      QVERIFY2(std::abs(clips[i].second.left() - expected[i].second.left()) < 0.01 &&
                   std::abs(clips[i].second.top() - expected[i].second.top()) < 0.01 &&
                   std::abs(clips[i].second.width() - expected[i].second.width()) < 0.01 &&
                   std::abs(clips[i].second.height() - expected[i].second.height()) < 0.01,
               qPrintable(clips[i].first));
    }
    // A receipt with no date yet prints the city alone.
    e.setVariable(QStringLiteral("Emissao"), QVariant(QMetaType(QMetaType::QDate)));
    // The same engine is prepared again with just the date changed. The temporary report lives
    // until the end of the full expression, so the pointer from find() is still good when its
    // lines are joined.
    QCOMPARE(find(e.prepare().pages[0], QStringLiteral("Pagina"))->lines.join(QString()), QStringLiteral("Curitiba, "));
  }

  void masterDetailPageSubtotalsAreEachPagesOwn() {
    auto data = SampleReports::masterDetailData(12);
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(SampleReports::masterDetailTemplate()));
    e.addDataSource(data.atos.get());
    e.addDataSource(data.itens.get());
    e.setVariable(QStringLiteral("Oficio"), QStringLiteral("x"));
    e.setVariable(QStringLiteral("Emissao"), QDate(2024, 12, 31));
    const PreparedReport r = e.prepare();
    // With at least four pages there are pages between the first and the last, where a subtotal
    // carried over from an earlier page would show.
    QVERIFY(r.pageCount() >= 4);
    QCOMPARE(e.countPages(), r.pageCount());
    QStringList subtotals;
    for (int p = 0; p < r.pageCount(); ++p) {
      double own = 0;
      // Adds up the master rows printed on this page alone, starting from 0 for each page; items
      // of other names do not count.
      for (const PreparedItem& it : r.pages[p].items)
        if (it.name == QLatin1String("AtoValor")) own += amount(textOf(it));
      const PreparedItem* pagina = find(r.pages[p], QStringLiteral("Pagina"));
      QVERIFY(pagina);
      QCOMPARE(textOf(*pagina), QStringLiteral("Página %1 de %2 – subtotal %3").arg(p + 1).arg(r.pageCount()).arg(money(own)));
      subtotals << textOf(*pagina).section(QStringLiteral("subtotal "), 1);
    }
    QCOMPARE(subtotals.size(), r.pageCount());
  }
};

QTEST_MAIN(tst_ReportPages)
#include "tst_ReportPages.moc"
