#pragma once
// The checks a title passes before the register saves it, in their order,
// on the texts of the register's controls. The first that fails names its
// message and the control that takes the focus.
#include <QString>
#include <functional>
#include <optional>

struct ProtestoEntrada {
  QString endosso, motivo, especie;
  QString dataEmissao;  // masked "dd/mm/yyyy" text ("  /  /    " when empty)
  QString dataApontamento;  // the protocol date label
  QString vencimento, numeroTitulo, valor, valorProtestado;
  QString devDocumento, devNome, devCep, devEndereco, devBairro, devCidade, devUf;
  QString apresNome, credDocumento, credNome;
  QString situacao, notForma, notData;
};

struct ProtestoFalha {
  int numero = 0;       // 1..23
  QString mensagem;
  QString foco;         // object name of the control
};

namespace ProtestoChecks {
// The first failing check, or nothing when the title may be saved.
std::optional<ProtestoFalha> primeiraFalha(const ProtestoEntrada& e);
// The question asked for a failure.
QString pergunta(const ProtestoFalha& f);
inline const QString kPermissao = QStringLiteral("PRTCT20030");

// The whole rule: on a failure asks the question; a yes and the permission
// let the save go on with every later check skipped. Returns the failure that
// stops the save (nothing: save).
std::optional<ProtestoFalha> verificar(const ProtestoEntrada& e, const std::function<bool(const QString&)>& askYesNo,
                                       const std::function<bool(const QString&)>& askPermission);
}  // namespace ProtestoChecks
