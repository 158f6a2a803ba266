#pragma once

// The object type name of a bead kind: 1 "bead2", 2 "bead3", any other value
// "bead". Drops and the HUD's bead icon are named by it.

#include <cstdint>
#include <string_view>

std::string_view GetBeadName(int32_t beadKind);

// How many beads a bead of the kind is worth: the tuning values
// MISC_BEAD_SMALL_VALUE (0), MISC_BEAD_MED_VALUE (1) and MISC_BEAD_LARGE_VALUE (2);
// 0 for any other kind.
int32_t GetBeadValue(int32_t beadKind);
