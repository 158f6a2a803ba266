#pragma once

// The object type name of a bead kind: 1 "bead2", 2 "bead3", any other value
// "bead". Drops and the HUD's bead icon are named by it.

#include <cstdint>
#include <string_view>

std::string_view GetBeadName(int32_t beadKind);
