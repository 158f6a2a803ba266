/*
 * Looks up a bead kind's name and worth; the fallbacks differ, so kind 7 is still named "bead" but
 * is worth 0.
 */
#include "objects/BeadName.h"

#include "core/Globals.h"

std::string_view GetBeadName(int32_t beadKind) {
  switch (beadKind) {
    case 1:
      return "bead2";
    case 2:
      return "bead3";
    default:
      return "bead";
  }
}

int32_t GetBeadValue(int32_t beadKind) {
  const Globals& globals = GetGlobals();
  switch (beadKind) {
    case 0:
      return globals.miscBeadSmallValue;
    case 1:
      return globals.miscBeadMedValue;
    case 2:
      return globals.miscBeadLargeValue;
    default:
      return 0;
  }
}
