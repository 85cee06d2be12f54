/*
 * Gives the first figure the flag and moves it on a click.
 */
#include "registries/rtd/RtdTitulos.h"

namespace RtdTitulos {
int apresentanteOfNew(int count) { return count == 0 ? 1 : 0; }

QList<int> toggleApresentante(const QList<int>& flags, int clicked) {
  QList<int> out(flags.size(), 0);
  if (flags.isEmpty() || clicked < 0 || clicked >= flags.size()) return flags;
  const bool now = flags[clicked] == 0;
  // Flags 0,1,0 clicked at index 1 become 1,0,0.
  out[now ? clicked : 0] = 1;
  return out;
}
}  // namespace RtdTitulos
