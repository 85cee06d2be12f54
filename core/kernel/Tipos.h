#pragma once
// The kinds of question of report definitions, the ask-values dialog and the
// list editor. The order is stored as an ordinal: never reorder.
#include <QString>

enum class TTipos {
  tpTexto,
  tpLista,
  tpOpcoes,
  tpData,
  tpHora,
  tpSelo,
  tpCheck,
  tpMoeda,
  tpInteiro,
  tpLogico,
  tpAssinatura,
  tpSenha,
};

struct TTiposUtils {
  // The kind named by a word of a definition, in any case; unknown words (and
  // words with blanks around them) are plain text.
  static TTipos GetAs(const QString& Value);
};
