#pragma once
// The deed of a public power of attorney and its certified copy, assembled
// from the parties, the powers and the office's city and state as a list of
// runs (text style, tag, text) that the drafting window lays out.
#include <QString>
#include <QVector>

// One party row as stored (tb_notas_proc_partes).
struct ParteProcuracao {
  int id = 0;
  int level_id = 0;
  int level_indice = 0;
  QString figura;
  QString rogo_motivo;
  QString mf;
  QString nome;
  QString cpf_cnpj;
  QString qualificacao;
};

// One person of the deed.
struct Pessoa {
  int Id = 0;  // the grantor's level_id; 0 for the others
  QString Nome;
  QString Qualificacao;
  QString Rogo_Nome;
  QString Rogo_Qualif;
  QString Rogo_Motivo;
  QVector<Pessoa> Representante;
  QVector<Pessoa> Procurador;
};

struct DadosProcuracao {
  QVector<Pessoa> Outorgantes;
  QVector<Pessoa> Outorgados;
  QVector<Pessoa> Testemunhas;
  bool Ante_Femenino = true;
  bool Ante_Plural = false;
  bool Ado_Femenino = true;
  bool Ado_Plural = false;
};

// Text styles of the drafting editors.
enum EstiloRedacao {
  kNormal = 0,
  kNormalBold = 1,
  kProtegido = 2,
  kProtegidoBold = 3,
  kChavoes = 4,
  kCentralizado = 5,
};
// Paragraph styles.
enum ParagrafoRedacao { kJustificado = 0, kAssinaturas = 1 };

// One run of text. In `texto`, "\n" is a line break inside the paragraph and
// "\r" a carriage return of the text item; a run that starts a paragraph
// opens a new one of its paragraph style.
struct RunRedacao {
  int estilo = kNormal;
  int paragrafo = kJustificado;
  bool novoParagrafo = false;
  QString tag;
  QString texto;
  bool operator==(const RunRedacao& o) const {
    return estilo == o.estilo && paragrafo == o.paragrafo && novoParagrafo == o.novoParagrafo && tag == o.tag &&
           texto == o.texto;
  }
};

struct RedacaoProcuracao {
  QVector<RunRedacao> procuracao;  // the deed
  QVector<RunRedacao> traslado;    // its copy
};

// Every carriage-return-line-feed pair removed, in two passes.
QString Clean(const QString& text);
// "A", "A e B", "A, B e C".
QString ListaNomes(const QStringList& nomes);

// The three lists and four flags from the party rows ordered by figure and
// id. A representative, attorney-in-fact or signer at request whose grantor
// is not among the rows is left out: the deed has nowhere to place them.
DadosProcuracao Montar_CarregarDados(const QVector<ParteProcuracao>& partes);

// The deed and the copy. `cidade` is the office city (CADGRLCID), `estado`
// the office state (CADGRLEST), `poderes` the stored powers.
RedacaoProcuracao Montar_Redacao(const DadosProcuracao& dados, const QString& cidade, const QString& estado,
                                 const QString& poderes);

// The placeholders that the finalisation fills.
inline const QString kMarcadorDataLavratura = QStringLiteral("@data_lavratura");
inline const QString kMarcadorDataTraslado = QStringLiteral("@data_traslado");
inline const QString kMarcadorEscreventeNome = QStringLiteral("@escrevente_nome");
inline const QString kMarcadorEscreventeFuncao = QStringLiteral("@escrevente_funcao");
