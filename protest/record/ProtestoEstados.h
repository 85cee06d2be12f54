#pragma once
// The states of a protest title, the steps between them and the values the
// windows derive from a title's columns (deadline, display state, state date).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace ProtestoEstados {
inline const QString kApontado = QStringLiteral("APONTADO");
inline const QString kPago = QStringLiteral("PAGO");
inline const QString kSustado = QStringLiteral("SUSTADO");
inline const QString kDevolvido = QStringLiteral("DEVOLVIDO");
inline const QString kProtestado = QStringLiteral("PROTESTADO");
inline const QString kCancelado = QStringLiteral("CANCELADO");
inline const QString kIrregular = QStringLiteral("IRREGULAR");
inline const QString kPrescrito = QStringLiteral("PRESCRITO");

// The seven stored states.
const QStringList& estados();

// A protested title is shown prescribed from this many days after its protest.
constexpr int kDiasPrescricao = 1827;

// One step of the lifecycle; `de` empty for the entry.
struct Passo {
  QString de;
  QString para;
  QString passo;
  QString auditoria;  // the audit description, empty when the step writes none
};
const QList<Passo>& passos();
// Whether some step moves a title from `de` to `para` (the register window's
// free edits and the administrative undo aside).
bool transicaoPermitida(const QString& de, const QString& para);

// The display state: the stored state, but "PRESCRITO" for a protested title
// whose protest date plus 1827 days is today or earlier.
QString situacaoReal(const QString& situacao, const QDate& ptData, const QDate& hoje);
// pt_data plus 1827 days (invalid without a protest date).
QDate prescritoData(const QDate& ptData);

struct Datas {
  QDate pg, dv, st, ca, pt;
};
// The date of the current state (invalid when the state has none).
QDate exclusaoData(const QString& situacaoReal, const Datas& d);

// The history label and information text of the register's status line.
struct Historico {
  QString rotulo;
  QString texto;
};
Historico historico(const QString& situacaoReal, const QDate& dvData);

// The same derived values as SQL expressions over a row of tb_protesto.
QString sqlSituacaoReal();
QString sqlPrescritoData();
QString sqlExclusaoData();
}  // namespace ProtestoEstados
