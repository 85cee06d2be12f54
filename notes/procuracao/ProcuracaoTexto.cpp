/*
 * Builds the text of a power of attorney and of its copy as lists of styled, tagged runs.
 * Montar_CarregarDados first groups the party rows into grantors, grantees and witnesses and works
 * out gender and number. Montar_Redacao then picks the word forms from those flags and lays out
 * both documents, which share one body and differ in title and closing. The "@" placeholders are
 * left in the text as they are. Nothing here reads the database or keeps state between calls.
 */
#include "notes/procuracao/ProcuracaoTexto.h"

#include <QStringList>

#include "core/kernel/Letters.h"

namespace {
// One constant, so that the signature lines of the deed and of the copy have the same width.
const QString kLinha = QString(42, QLatin1Char('_'));

// The separator before name i of n in a name list.
QString separador(int i, int n) {
  // The first name is tested before the last, so a single name gets no " e ". For three names the
  // separators are "", ", " and " e ".
  if (i == 0) return QString();
  return i == n - 1 ? QStringLiteral(" e ") : QStringLiteral(", ");
}

// The forms come in the order plural feminine, plural masculine, singular feminine, singular
// masculine. All four have the same type, so the compiler does not notice two that are swapped.
QString forma(bool plural, bool feminino, const char* pf, const char* pm, const char* sf, const char* sm) {
  if (plural) return QString::fromUtf8(feminino ? pf : pm);
  return QString::fromUtf8(feminino ? sf : sm);
}

// The shorter overload serves wording that changes with number but not with gender, such as verbs.
QString forma(bool plural, const char* p, const char* s) { return QString::fromUtf8(plural ? p : s); }

// The people acting for a grantor are written straight after that grantor and before the next one:
// first the signer at request, then the representatives, then the attorneys-in-fact. The separator
// counts grantors only.
QString textoOutorgantes(const QVector<Pessoa>& list) {
  QString t;
  for (int i = 0; i < list.size(); ++i) {
    const Pessoa& p = list[i];
    t += separador(i, list.size()) + p.Nome + QStringLiteral(", ") + Clean(p.Qualificacao);
    // A filled Rogo_Nome is what marks a grantor for whom another person signs. The reason is set
    // between "que," and "assina a rogo", so it has to read as part of that sentence.
    if (!p.Rogo_Nome.trimmed().isEmpty())
      t += QStringLiteral(", que, ") + p.Rogo_Motivo + QStringLiteral(", assina a rogo") + QStringLiteral(", ") +
           p.Rogo_Nome + QStringLiteral(", ") + Clean(p.Rogo_Qualif);
    for (const Pessoa& r : p.Representante)
      t += QStringLiteral(", representado por ") + r.Nome + QStringLiteral(", ") + Clean(r.Qualificacao);
    for (const Pessoa& r : p.Procurador)
      t += QStringLiteral(", representado por seu procurador, ") + r.Nome + QStringLiteral(", ") + Clean(r.Qualificacao);
  }
  return t;
}

// Serves grantees and witnesses alike. An empty list gives empty text, which is how the witness
// run stays blank when there are no witnesses.
QString textoPessoas(const QVector<Pessoa>& list) {
  QString t;
  for (int i = 0; i < list.size(); ++i)
    t += separador(i, list.size()) + list[i].Nome + QStringLiteral(", ") + list[i].Qualificacao;
  return t;
}

// Unlike ListaNomes, the first name also gets a space before it: three names give " A, B e C".
QString nomesTitulo(const QVector<Pessoa>& list) {
  QString t;
  for (int i = 0; i < list.size(); ++i) {
    if (i == 0)
      t += QStringLiteral(" ");
    else if (i == list.size() - 1)
      t += QStringLiteral(" e ");
    else
      t += QStringLiteral(", ");
    t += list[i].Nome;
  }
  return t;
}

// Paragraph style and novoParagrafo keep their defaults, so such a run continues the current
// paragraph unless the caller changes it.
RunRedacao run(int estilo, const QString& tag, const QString& texto) {
  RunRedacao r;
  r.estilo = estilo;
  r.tag = tag;
  r.texto = texto;
  return r;
}

// Each signature block opens a centred paragraph of its own, apart from the justified body.
RunRedacao assinaturas(const QString& texto) {
  RunRedacao r;
  r.estilo = kCentralizado;
  r.paragrafo = kAssinaturas;
  r.novoParagrafo = true;
  r.texto = texto;
  return r;
}
}  // namespace

// The second pass takes out pairs that the first one creates: "\r\r\n\n" loses its inner pair and
// becomes "\r\n", which then goes too. A lone "\r" or "\n" stays. No space replaces a removed
// pair, so the words on both sides of it join.
QString Clean(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QString());
  t.replace(QStringLiteral("\r\n"), QString());
  return t;
}

QString ListaNomes(const QStringList& nomes) {
  QString t;
  for (int i = 0; i < nomes.size(); ++i)
    t += separador(i, nomes.size()) + nomes[i];
  return t;
}

// A single pass, so a grantor's row must come before the rows that depend on it. Ordering by
// figure gives this, since OUTORGANTE sorts before PROCURADOR, REPRESENTANTE and ROGO. A row with
// any other figure is ignored.
DadosProcuracao Montar_CarregarDados(const QVector<ParteProcuracao>& partes) {
  DadosProcuracao d;
  // The pointer leads into d.Outorgantes and may dangle once that list grows, so it is used at
  // once and not kept.
  auto grantor = [&d](int levelId) -> Pessoa* {
    for (Pessoa& p : d.Outorgantes)
      if (p.Id == levelId) return &p;
    return nullptr;
  };
  for (const ParteProcuracao& row : partes) {
    Pessoa p;
    p.Nome = row.nome;
    p.Qualificacao = row.qualificacao;
    if (row.figura == QStringLiteral("OUTORGANTE")) {
      // The flag starts true and one "SR" turns it off for good, so a mixed group takes the
      // masculine: SRA with SR gives false.
      if (row.mf == QStringLiteral("SR")) d.Ante_Femenino = false;
      p.Id = row.level_id;
      d.Outorgantes << p;
    } else if (row.figura == QStringLiteral("OUTORGADO")) {
      if (row.mf == QStringLiteral("SR")) d.Ado_Femenino = false;
      d.Outorgados << p;
    } else if (row.figura == QStringLiteral("TESTEMUNHA")) {
      d.Testemunhas << p;
    } else if (row.figura == QStringLiteral("ROGO")) {
      // A grantor holds one signer at request, so a later ROGO row replaces an earlier one, while
      // attorneys and representatives add up.
      if (Pessoa* g = grantor(row.level_indice)) {
        g->Rogo_Nome = row.nome;
        g->Rogo_Qualif = row.qualificacao;
        g->Rogo_Motivo = row.rogo_motivo;
      }
    } else if (row.figura == QStringLiteral("PROCURADOR")) {
      if (Pessoa* g = grantor(row.level_indice)) g->Procurador << p;
    } else if (row.figura == QStringLiteral("REPRESENTANTE")) {
      if (Pessoa* g = grantor(row.level_indice)) g->Representante << p;
    }
  }
  // Nobody to agree with: the masculine forms, as Portuguese writes them.
  d.Ante_Femenino = d.Ante_Femenino && !d.Outorgantes.isEmpty();
  d.Ado_Femenino = d.Ado_Femenino && !d.Outorgados.isEmpty();
  // None and one both count as singular; the plural starts at two.
  d.Ante_Plural = d.Outorgantes.size() > 1;
  d.Ado_Plural = d.Outorgados.size() > 1;
  return d;
}

RedacaoProcuracao Montar_Redacao(const DadosProcuracao& d, const QString& cidade, const QString& estado,
                                 const QString& poderes) {
  // ap and af agree with the grantors, dp and df with the grantees. Using the wrong pair still
  // compiles but breaks the agreement in the deed.
  const bool ap = d.Ante_Plural, af = d.Ante_Femenino, dp = d.Ado_Plural, df = d.Ado_Femenino;
  const QString reconhecidos =
      forma(ap, af, ", reconhecidas como as próprias por mim, ", ", reconhecidos como os próprios por mim, ",
            ", reconhecida como a própria por mim, ", ", reconhecido como o próprio por mim, ");
  const QString falando = forma(ap, af, "Pelas outorgantes ", "Pelos outorgantes ", "Pela outorgante ", "Pelo outorgante ");
  // The verb follows the grantors and this phrase the grantees: one grantor naming two women gives
  // "nomeia e constitui suas bastante PROCURADORAS, ".
  const QString nomeados = forma(dp, df, "suas bastante ", "seus bastante ", "sua bastante ", "seu bastante ");
  const QString tituloOutorgados = forma(dp, df, "PROCURADORAS, ", "PROCURADORES, ", "PROCURADORA, ", "PROCURADOR, ");
  const QString comparecimento = forma(ap, "compareceram como ", "compareceu como ");
  const QString tituloOutorgantes = forma(ap, "OUTORGANTES, ", "OUTORGANTE, ");
  const QString nomeacao = forma(ap, "nomeiam e constituem ", "nomeia e constitui ");
  const QString concessao = forma(ap, ", a quem concedem, os seguintes ", ", a quem concede, os seguintes ");
  const QString encerramento =
      forma(ap,
            ". E como assim o disseram do que dou fé, lavrei este instrumento que sendo-lhes lido em voz alta, "
            "outorgam, aceitam e assinam.",
            ". E como assim o disse do que dou fé, lavrei este instrumento que sendo-lhe lido em voz alta, outorga, "
            "aceita e assina.");
  const QString tituloProcuracao =
      forma(ap, "PROCURAÇÃO PÚBLICA bastante que fazem: ", "PROCURAÇÃO PÚBLICA bastante que faz: ");
  const QString tituloTraslado = forma(ap, "TRASLADO DE PROCURAÇÃO PÚBLICA bastante que fazem: ",
                                       "TRASLADO DE PROCURAÇÃO PÚBLICA bastante que faz: ");
  // The text starts with a space because it follows the full stop of encerramento in the same run.
  // With one or more witnesses it ends in ", ", ready for their names in the next run.
  QString testemunhas;
  if (d.Testemunhas.isEmpty())
    testemunhas = QStringLiteral(" As testemunhas instrumentárias foram dispensadas, ") +
                  QStringLiteral("de acordo com o § 5º, do art. 215 do Código Civil Brasileiro");
  else if (d.Testemunhas.size() == 1)
    testemunhas = QStringLiteral(" Serviu como testemunha, ");
  else
    testemunhas = QStringLiteral(" Serviram como testemunhas, ");
  // The office's own state; an office without the setting keeps the state it was written for.
  const QString uf = estado.trimmed().isEmpty() ? QStringLiteral("Ceará") : ProperCaseName(estado.trimmed());
  const QString nomes = nomesTitulo(d.Outorgantes);

  // Called once for each document and returns a fresh list, so each closing is added to its own
  // copy. Tags with B or BB carry the protected wording, tags with N the parts that vary; the
  // numbers follow the reading order.
  auto corpo = [&](const QString& titulo) {
    QVector<RunRedacao> r;
    r << run(kNormal, QStringLiteral("#titulo"), titulo + nomes + QStringLiteral(", na forma abaixo:"));
    // Carriage returns part the title from the body within the same paragraph; this run has no
    // tag.
    r << run(kNormal, QString(), QStringLiteral("\r\r"));
    r << run(kProtegido, QStringLiteral("RedacaoB001"), QStringLiteral("SAIBAM quantos este público instrumento virem que ao(s) "));
    r << run(kNormal, QStringLiteral("RedacaoN001"), kMarcadorDataLavratura);
    r << run(kProtegido, QStringLiteral("RedacaoB002"), QStringLiteral(", nesta cidade de "));
    r << run(kNormal, QStringLiteral("RedacaoN002"), ProperCaseName(cidade));
    r << run(kProtegido, QStringLiteral("RedacaoB003"),
             QStringLiteral(", Estado do ") + uf + QStringLiteral(", neste cartório, perante mim, "));
    r << run(kNormal, QStringLiteral("RedacaoN003"), QStringLiteral("@escrevente_nome, @escrevente_funcao, "));
    r << run(kProtegido, QStringLiteral("RedacaoB004"), comparecimento);
    r << run(kProtegidoBold, QStringLiteral("RedacaoBB04"), tituloOutorgantes);
    r << run(kNormal, QStringLiteral("RedacaoN004"), textoOutorgantes(d.Outorgantes));
    r << run(kProtegido, QStringLiteral("RedacaoB005"), reconhecidos);
    r << run(kNormal, QStringLiteral("RedacaoN005"), kMarcadorEscreventeFuncao);
    r << run(kProtegido, QStringLiteral("RedacaoB006"),
             QStringLiteral(", pelos documentos que me foram apresentados em seu original; e de cujas capacidades "
                            "jurídicas dou fé. ") +
                 falando + QStringLiteral("me foi dito que por este público instrumento e nos ") +
                 QStringLiteral("melhores termos de direito, ") + nomeacao + nomeados);
    r << run(kProtegidoBold, QStringLiteral("RedacaoBB06"), tituloOutorgados);
    r << run(kNormal, QStringLiteral("RedacaoN006"), textoPessoas(d.Outorgados));
    r << run(kProtegido, QStringLiteral("RedacaoB007"), concessao);
    r << run(kProtegidoBold, QStringLiteral("RedacaoBB07"), QStringLiteral("PODERES: "));
    // Trimmed at the ends because the next run begins with ". " and must meet the last word of the
    // powers.
    r << run(kNormal, QStringLiteral("RedacaoN007"), Clean(poderes.trimmed()));
    r << run(kProtegido, QStringLiteral("RedacaoB008"), encerramento + testemunhas);
    r << run(kNormal, QStringLiteral("RedacaoN008"), textoPessoas(d.Testemunhas));
    // Only the title opens a paragraph; the remaining runs of the body flow on in it.
    r.first().novoParagrafo = true;
    return r;
  };

  RedacaoProcuracao out;
  out.procuracao = corpo(tituloProcuracao);
  // The leading full stop ends the witness sentence, or the one that dispenses with witnesses,
  // since neither brings its own.
  out.procuracao << run(kNormal, QStringLiteral("#encerra"),
                        QStringLiteral(". Em testemunho  ( _______ ) da verdade. Dou fé. Eu,  "
                                       "_____________________________ (@escrevente_nome), @escrevente_funcao, "
                                       "subscrevo e assino em raso sinal que uso."));
  // Grantors sign first, then witnesses, one block each; grantees get no line. The copy lists its
  // names in the same order.
  for (const Pessoa& p : d.Outorgantes)
    out.procuracao << assinaturas(QStringLiteral("\n\n\n") + kLinha + QStringLiteral("\n") + p.Nome);
  for (const Pessoa& p : d.Testemunhas)
    out.procuracao << assinaturas(QStringLiteral("\n\n\n") + kLinha + QStringLiteral("\n") + p.Nome);

  out.traslado = corpo(tituloTraslado);
  QStringList assinantes;
  for (const Pessoa& p : d.Outorgantes)
    assinantes << ProperCaseName(p.Nome);
  for (const Pessoa& p : d.Testemunhas)
    assinantes << ProperCaseName(p.Nome);
  // The copy names the signatories in running text after "(a.a.)" instead of giving them lines:
  // two of them read "Ana e Rui".
  out.traslado << run(kNormal, QStringLiteral("#encerra"),
                      QStringLiteral(". (a.a.) ") + ListaNomes(assinantes) + QStringLiteral(". ") + ProperCaseName(cidade) +
                          QStringLiteral(", @data_traslado") +
                          QStringLiteral(". RESSALTO QUE O PRESENTE TRASLADO SOMENTE TERÁ VALIDADE") +
                          QStringLiteral(" COM A APOSIÇÃO DO SELO DE AUTENTICIDADE."));
  // The copy has a single signature block, for the clerk, whose name is still a placeholder here.
  out.traslado << assinaturas(QStringLiteral("\n\n\nEm testemunho  ( _________ ) da verdade. Dou fé. \n\n\n") + kLinha +
                              QStringLiteral("\n@escrevente_nome"));
  return out;
}
