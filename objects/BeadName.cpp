#include "objects/BeadName.h"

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
