/*
 * Builds two report templates as XML text, together with the in-memory rows that fill them, for
 * reuse by several checks. Each template goes with one data function, and the two meet only
 * through strings: the DataSetName and the field names in the XML must match the source name and
 * column names given to MemoryDataSource. Row contents depend on nothing but the loop counters, so
 * the same count gives the same rows on each run and expected totals can be worked out by hand.
 * Nothing is kept between calls, and the caller owns what it gets back.
 */
#include "SampleReports.h"

#include <QString>

namespace SampleReports {

// The 340-unit width fills the 90 mm left between the margins, at about 3.78 units per mm. Group
// totals refer to bands by name, as in COUNT(DetailData1), so renaming a band means changing the
// expressions too.
QByteArray masterDetailTemplate() {
  // The raw literal ends at the first closing parenthesis directly followed by a double quote, so
  // a Text attribute must not end in a parenthesis. Quotes and angle brackets inside expressions
  // are written as &#34;, &#60; and &#62; because the attribute value is itself quoted XML.
  return R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxDataPage Name="Data"/>
  <TfrxReportPage Name="Page1" PaperWidth="100" PaperHeight="80" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
    <TfrxReportTitle Name="ReportTitle1" Top="0" Height="20">
      <TfrxMemoView Name="Titulo" Left="0" Top="0" Width="340" Height="20" Font.Name="Arial" Font.Height="-16" Font.Style="1" HAlign="haCenter" Text="Relação de Atos – [Oficio]"/>
    </TfrxReportTitle>
    <TfrxPageHeader Name="PageHeader1" Top="30" Height="16">
      <TfrxMemoView Name="CabAto" Left="0" Top="0" Width="200" Height="16" Font.Name="Arial" Font.Height="-11" Font.Style="1" Frame.Typ="8" Text="Ato"/>
      <TfrxMemoView Name="CabValor" Left="240" Top="0" Width="100" Height="16" Font.Name="Arial" Font.Height="-11" Font.Style="1" HAlign="haRight" Frame.Typ="8" Text="Valor"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Top="60" Height="18" DataSetName="Atos">
      <TfrxMemoView Name="AtoDescricao" Left="0" Top="0" Width="230" Height="18" Font.Name="Arial" Font.Height="-12" Text="[Line#]. [Atos.&#34;descricao&#34;]"/>
      <TfrxMemoView Name="AtoValor" Left="240" Top="0" Width="100" Height="18" Font.Name="Arial" Font.Height="-12" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Atos.&#34;valor&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="DetailData1" Top="90" Height="15" DataSetName="Itens">
      <TfrxMemoView Name="ItemNome" Left="20" Top="0" Width="200" Height="15" Font.Name="Times New Roman" Font.Height="-11" Font.Style="2" Text="[Line#]) [Itens.&#34;item&#34;]"/>
      <TfrxMemoView Name="ItemQtd" Left="240" Top="0" Width="100" Height="15" Font.Name="Courier New" Font.Height="-11" HAlign="haRight" Text="[Itens.&#34;qtd&#34;]"/>
    </TfrxDetailData>
    <TfrxFooter Name="FooterItens" Top="110" Height="15">
      <TfrxMemoView Name="ItensTotal" Left="20" Top="0" Width="320" Height="15" Font.Name="Arial" Font.Height="-11" HAlign="haRight" Text="Itens: [COUNT(DetailData1)], quantidade [SUM(&#60;Itens.&#34;qtd&#34;&#62;)]"/>
    </TfrxFooter>
    <TfrxFooter Name="FooterAtos" Top="130" Height="18">
      <TfrxLineView Name="LinhaTotal" Left="0" Top="0" Width="340" Height="0"/>
      <TfrxMemoView Name="AtosTotal" Left="0" Top="1" Width="340" Height="16" Font.Name="Arial" Font.Height="-12" Font.Style="1" HAlign="haRight" Text="[COUNT(MasterData1)] atos: [FormatFloat('#,##0.00', SUM(&#60;Atos.&#34;valor&#34;&#62;, MasterData1))]"/>
    </TfrxFooter>
    <TfrxReportSummary Name="ReportSummary1" Top="160" Height="16">
      <TfrxMemoView Name="Resumo" Left="0" Top="0" Width="340" Height="16" Font.Name="Arial" Font.Height="-11" Text="Emitido em [FormatDateTime('dd/mm/yyyy', &#60;Emissao&#62;)]"/>
    </TfrxReportSummary>
    <TfrxPageFooter Name="PageFooter1" Top="200" Height="16">
      <TfrxMemoView Name="Pagina" Left="0" Top="0" Width="340" Height="16" Font.Name="Arial" Font.Height="-10" HAlign="haRight" Text="Página [Page#] de [TotalPages#] – subtotal [SUM(&#60;Atos.&#34;valor&#34;&#62;, MasterData1) #n%2.2n]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";
}

// A count of zero or less gives two sources without rows, still linked to each other.
MasterDetailData masterDetailData(int acts) {
  MasterDetailData d;
  // The column order here is the order in which addRow lists its values below.
  d.atos = std::make_unique<MemoryDataSource>(QStringLiteral("Atos"),
                                              QStringList{QStringLiteral("id"), QStringLiteral("descricao"),
                                                          QStringLiteral("valor")});
  d.itens = std::make_unique<MemoryDataSource>(QStringLiteral("Itens"),
                                               QStringList{QStringLiteral("ato_id"), QStringLiteral("item"),
                                                           QStringLiteral("qtd")});
  const QStringList names = {QStringLiteral("Reconhecimento de firma"), QStringLiteral("Autenticação"),
                             QStringLiteral("Procuração pública"), QStringLiteral("Certidão de ônus")};
  // Act numbers start at 1 and serve as the key that the item rows repeat in ato_id.
  for (int i = 1; i <= acts; ++i) {
    // With four names, act 5 takes the first one again. The value differs per act: 12.75 for act
    // 1, 25.25 for act 2, 37.75 for act 3.
    d.atos->addRow({i, names[(i - 1) % names.size()], 12.5 * i + 0.25});
    // Acts get 2, 3, 1, 2, 3, 1… items, so groups differ in size but none is empty. Act 2 has
    // quantities 2, 4 and 6, which makes its footer total 12.
    for (int k = 1; k <= (i % 3) + 1; ++k)
      d.itens->addRow({i, QStringLiteral("Selo nº %1-%2").arg(i).arg(k), k * 2});
  }
  // The link takes the address of the heap object. Returning d moves the unique_ptr and not the
  // object, so that address stays valid; itens is declared after atos and is therefore destroyed
  // first.
  d.itens->setMaster(d.atos.get(), QStringLiteral("id"), QStringLiteral("ato_id"));
  return d;
}

// The 718-unit width fills the 190 mm between the A4 margins. The number column is zero-padded to
// six places, so n = 7 prints as 000007.
QByteArray listTemplate() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PageHeader1" Top="0" Height="30">
      <TfrxMemoView Name="Cab" Left="0" Top="0" Width="718" Height="24" Font.Name="Arial" Font.Height="-16" Font.Style="1" HAlign="haCenter" Frame.Typ="8" Text="Relação de Títulos Protestados"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Top="40" Height="24" DataSetName="Lista">
      <TfrxMemoView Name="N" Left="0" Top="0" Width="80" Height="24" Font.Name="Courier New" Font.Height="-13" HAlign="haRight" Text="[FormatFloat('000000', &#60;Lista.&#34;n&#34;&#62;)]"/>
      <TfrxMemoView Name="Nome" Left="90" Top="0" Width="628" Height="24" Font.Name="Times New Roman" Font.Height="-13" Frame.Typ="8" Frame.Width="0.5" Text="[Lista.&#34;nome&#34;]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PageFooter1" Top="100" Height="20">
      <TfrxMemoView Name="Pag" Left="0" Top="0" Width="718" Height="20" Font.Name="Arial" Font.Height="-11" HAlign="haRight" Text="Página [Page#] de [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";
}

std::unique_ptr<MemoryDataSource> listData(int rows) {
  auto s = std::make_unique<MemoryDataSource>(QStringLiteral("Lista"),
                                              QStringList{QStringLiteral("n"), QStringLiteral("nome")});
  const QStringList names = {QStringLiteral("João Conceição"), QStringLiteral("Márcia Gonçalves"),
                             QStringLiteral("Açougue São Tomé Ltda"), QStringLiteral("Lúcia Araújo")};
  // The row number is appended because the four names repeat: row 5 has the first name again but
  // ends in 5, so each row's text can be told apart.
  for (int i = 1; i <= rows; ++i) s->addRow({i, names[(i - 1) % names.size()] + QStringLiteral(" %1").arg(i)});
  return s;
}

}  // namespace SampleReports
