// The lines of the bureau remittance files: field tables, document and
// postal-code helpers, and each field of a detail in its columns.
#include <QtTest>

#include "protest_exchange/bureau/BureauRemessa.h"

namespace {
// Columns count from 1 and both ends are included, as in the field tables: at(line, 1, 3) is
// mid(0, 3).
QString at(const QString& line, int from, int to) { return line.mid(from - 1, to - from + 1); }
}  // namespace

// The expected columns are written out as literals rather than taken from the field tables, so an
// error in a table cannot hide itself in the line tests.
class TestBureauLayout : public QObject {
  Q_OBJECT

 private slots:
  void fieldTablesCoverSixHundredColumns_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("fields");
    QTest::newRow("header") << int(BureauRecord::Header) << 18;
    QTest::newRow("detalhe") << int(BureauRecord::Detalhe) << 48;
    QTest::newRow("trailler") << int(BureauRecord::Trailler) << 3;
  }
  // Each field has to start right after the one before and be as long as its bounds say. Starting
  // at 1 and ending with next at 601 therefore proves 600 columns without gap or overlap.
  void fieldTablesCoverSixHundredColumns() {
    QFETCH(int, record);
    QFETCH(int, fields);
    const auto table = BureauFields(BureauRecord(record));
    QCOMPARE(int(table.size()), fields);
    int next = 1;
    for (const TParametros& f : table) {
      QCOMPARE(f.Inicio, next);
      QCOMPARE(f.Fim - f.Inicio + 1, f.Tamanho);
      next = f.Fim + 1;
    }
    QCOMPARE(next, 601);
  }

  // A CNPJ has an eight-digit root, padded here to nine, while a CPF has nine digits and no
  // branch, hence "0000". Anything else gives zeros and blanks of the same widths, so the columns
  // after it do not shift.
  void documentHelpers_data() {
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("raiz");
    QTest::addColumn<QString>("filial");
    QTest::addColumn<QString>("digitos");
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("cnpj masked") << "11.222.333/0001-81" << "011222333" << "0001" << "81" << "J" << "1";
    QTest::newRow("cnpj digits") << "11222333000181" << "011222333" << "0001" << "81" << "J" << "1";
    QTest::newRow("cpf masked") << "529.982.247-25" << "529982247" << "0000" << "25" << "F" << "2";
    QTest::newRow("empty") << "" << "000000000" << "0000" << "00" << " " << " ";
    QTest::newRow("malformed") << "123.456" << "000000000" << "0000" << "00" << " " << " ";
  }
  void documentHelpers() {
    QFETCH(QString, doc);
    QFETCH(QString, raiz);
    QCOMPARE(DocumentoRaiz(doc), raiz);
    QFETCH(QString, filial);
    QFETCH(QString, digitos);
    QFETCH(QString, pessoa);
    QFETCH(QString, tipo);
    QCOMPARE(DocumentoFilial(doc), filial);
    QCOMPARE(DocumentoDigitos(doc), digitos);
    QCOMPARE(DocumentoPessoa(doc), pessoa);
    QCOMPARE(DocumentoTipo(doc), tipo);
  }

  // The result is eight digits for each input: punctuation goes, missing zeros are added on the
  // left and surplus ones dropped.
  void postalCodes_data() {
    QTest::addColumn<QString>("cep");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << "" << "00000000";
    QTest::newRow("dot and dash") << "60.150-160" << "60150160";
    QTest::newRow("lost leading zero") << "1001000" << "01001000";
    QTest::newRow("leading zeros") << "00001001000" << "01001000";
    QTest::newRow("letters only") << "CEP" << "00000000";
  }
  void postalCodes() {
    QFETCH(QString, cep);
    QFETCH(QString, out);
    QCOMPARE(FormatarCep(cep), out);
  }

  // Abbreviations match in either case. A text that names both lack of acceptance and bankruptcy
  // counts as bankruptcy, and a close variant of a known reason gives unknow instead of the
  // nearest one. QUIZENAL is the spelling that is matched; "quinzenal" comes back as DIARIO.
  void enumerationsReadTheRegisterTexts() {
    QCOMPARE(EspecieFromSigla(QStringLiteral("dmi")), TEspecie::DMI);
    QCOMPARE(EspecieFromSigla(QStringLiteral("XYZ")), kEspecieUnmatched);
    QCOMPARE(EspecieName(kEspecieUnmatched), QStringLiteral("OT"));
    QCOMPARE(MotivoFromText(QStringLiteral("POR FALTA DE ACEITE, PARA FINS DE FALÊNCIA")),
             TMotivo::Especial_Para_Fins_Falimentares);
    QCOMPARE(MotivoFromText(QStringLiteral("PARA O EXERCÍCIO DO DIREITO DE REGRESSO")), TMotivo::Falta_de_Pagamento);
    QCOMPARE(MotivoFromText(QStringLiteral("POR FALTA DE PAGAMENTO (ART. 21)")), TMotivo::unknow);
    QCOMPARE(PeriodicidadeFromText(QStringLiteral("DIÁRIO")), TPeriodicidade::DIARIO);
    QCOMPARE(PeriodicidadeFromText(QStringLiteral("QUIZENAL")), TPeriodicidade::QUIZENAL);
    QCOMPARE(PeriodicidadeFromText(QStringLiteral("quinzenal")), TPeriodicidade::DIARIO);
  }

  void detailFieldsInTheirColumns() {
    const auto r = std::static_pointer_cast<TRemessa>(TRemessa::New(TLayout::SERASA));
    const auto d = r->Add();
    d->situacao = TSituacao::CANCELADO;
    d->sacadorNome = QStringLiteral("SACADOR");
    d->sacadorDocumento = QStringLiteral("529.982.247-25");
    d->sacadorCidade = QStringLiteral("SAO JOSE DO RIO PRETO DO NORTE");
    d->protLivro = 12;
    d->protFolha = 7;
    d->titEspecie = TEspecie::DM;
    d->titValor = 98.7;
    d->protMotivo = TMotivo::Especial_Para_Fins_Falimentares;
    d->cancData = QDate(2024, 3, 15);
    d->protData = QDate(2024, 1, 2);
    // The second detail leaves most fields unset, to show what defaults look like in the line.
    const auto second = r->Add();
    second->titEspecie = kEspecieUnmatched;
    second->protMotivo = TMotivo::Falta_de_Devolucao;

    const QString line = d->Value();
    QCOMPARE(line.size(), 600);
    // The cancelled detail carries CE, while the one with its situation left at the default
    // carries PI.
    QCOMPARE(at(line, 1, 3), QStringLiteral("1CE"));
    // Root, branch and check digits side by side: 529982247, 0000, 25.
    QCOMPARE(at(line, 110, 124), QStringLiteral("529982247000025"));
    QCOMPARE(at(line, 169, 176), QStringLiteral("00000000"));
    // One city fills two fields of different widths, so it is cut at 20 characters here and at 25
    // in the next.
    QCOMPARE(at(line, 177, 196), QStringLiteral("SAO JOSE DO RIO PRET"));
    QCOMPARE(at(line, 199, 223), QStringLiteral("SAO JOSE DO RIO PRETO DO "));
    QCOMPARE(at(line, 224, 225), QStringLiteral("F2"));
    // Book in six digits, a blank, and page in four.
    QCOMPARE(at(line, 233, 243), QStringLiteral("000012 0007"));
    QCOMPARE(at(line, 244, 246), QStringLiteral("DM "));
    // 98.7 is written as 9870 cents, padded to 14 digits.
    QCOMPARE(at(line, 247, 260), QStringLiteral("00000000009870"));
    QCOMPARE(at(line, 261, 268), QStringLiteral("02012024"));
    QCOMPARE(at(line, 269, 272), QStringLiteral("  00"));
    // The cancellation date, blank in the second detail, then a digit for the reason: 1 for
    // bankruptcy, 3 for Falta_de_Devolucao.
    QCOMPARE(at(line, 478, 486), QStringLiteral("150320241"));
    // Two dates this test never sets; unlike the cancellation date they come out as 30/12/1899,
    // day zero of Delphi dates, and not as blanks.
    QCOMPARE(at(line, 487, 502), QStringLiteral("3012189930121899"));
    // Line number within the file: the header is 1, so the first detail is 2.
    QCOMPARE(at(line, 594, 600), QStringLiteral("0000002"));

    const QString other = second->Value();
    QCOMPARE(at(other, 2, 3), QStringLiteral("PI"));
    QCOMPARE(at(other, 244, 246), QStringLiteral("OT "));
    QCOMPARE(at(other, 247, 260), QString(14, u'0'));
    QCOMPARE(at(other, 478, 486), QStringLiteral("        3"));
    QCOMPARE(at(other, 594, 600), QStringLiteral("0000003"));
    QCOMPARE(r->GetItems().size(), size_t(2));
  }

  void headerAndTraillerOfEachLayout() {
    for (const TLayout layout : {TLayout::CNP, TLayout::SERASA, TLayout::BOA_VISTA}) {
      const auto r = std::static_pointer_cast<TRemessa>(TRemessa::New(layout));
      r->Add();
      // Latin-1 maps each byte to one character, so columns in the string are byte positions in
      // the file.
      const QStringList lines = QString::fromLatin1(r->FileBytes()).split(QStringLiteral("\r\n"));
      QCOMPARE(lines.size(), 4);  // header, detail, trailler and the empty rest after the last CR LF
      QCOMPARE(lines[3], QString());
      const QString expected = layout == TLayout::CNP      ? QString(25, u' ')
                               : layout == TLayout::SERASA ? QStringLiteral("SERASA-CONCENTRE-PROTESTO")
                                                           : QStringLiteral("Boavistaservicos-Protesto");
      QCOMPARE(at(lines[0], 100, 124), expected);
      QCOMPARE(at(lines[0], 594, 600), QStringLiteral("0000001"));
      // The three trailler fields: 1 + 592 + 7 = 600 columns.
      QCOMPARE(lines[2], QLatin1Char('9') + QString(592, u' ') + QStringLiteral("0000003"));
    }
  }

  void aNumberWiderThanItsFieldIsRefused() {
    const auto r = std::static_pointer_cast<TRemessa>(TRemessa::New(TLayout::CNP));
    r->Add()->protFolha = 12345;
    try {
      r->FileBytes();
      QFAIL("a page of five digits was written");
    } catch (const EBureauLineError& e) {
      QVERIFY2(e.message().startsWith(QStringLiteral("Linha 2: ")), qPrintable(e.message()));
      QVERIFY(e.message().contains(QStringLiteral("240 a 243")));
    }
  }

  // Ł has no byte in the file's encoding, and the whole file is refused rather than written with a
  // substitute. É does have one, the single byte C9.
  void aCharacterOutsideTheCodePageIsRefused() {
    const auto r = std::static_pointer_cast<TRemessa>(TRemessa::New(TLayout::CNP));
    r->Add()->devedorNome = QStringLiteral("JOSÉ Ł");
    QVERIFY_THROWS_EXCEPTION(EBureauLineError, r->FileBytes());
    const auto ok = std::static_pointer_cast<TRemessa>(TRemessa::New(TLayout::CNP));
    ok->Add()->devedorNome = QStringLiteral("JOSÉ");
    QVERIFY(ok->FileBytes().contains("JOS\xC9"));
  }
};

QTEST_GUILESS_MAIN(TestBureauLayout)
#include "tst_BureauLayout.moc"
