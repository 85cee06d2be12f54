/*
 * Turns a word of a definition into its kind of question by searching a fixed table from the top,
 * with plain text as the fallback.
 */
#include "core/kernel/Tipos.h"

namespace {
struct KindWord {
  const char16_t* word;
  TTipos kind;
};

// Definitions saved by older versions spell "opções" in several ways.
constexpr KindWord kWords[] = {
    {u"lista", TTipos::tpLista},
    {u"opcoes", TTipos::tpOpcoes},
    {u"opçoes", TTipos::tpOpcoes},
    {u"opõoes", TTipos::tpOpcoes},
    {u"opções", TTipos::tpOpcoes},
    {u"data", TTipos::tpData},
    {u"hora", TTipos::tpHora},
    {u"selo", TTipos::tpSelo},
    {u"check", TTipos::tpCheck},
    {u"moeda", TTipos::tpMoeda},
    {u"inteiro", TTipos::tpInteiro},
    {u"logico", TTipos::tpLogico},
    {u"assinatura", TTipos::tpAssinatura},
    {u"senha", TTipos::tpSenha},
    {u"password", TTipos::tpSenha},
};
}  // namespace

TTipos TTiposUtils::GetAs(const QString& Value) {
  // Only the given word is lowered, so each word in the table must itself be in lower case; an
  // entry with a capital would never match.
  const QString lower = Value.toLower();
  for (const KindWord& w : kWords)
    if (lower == QStringView(w.word)) return w.kind;
  return TTipos::tpTexto;
}
