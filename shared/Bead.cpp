/*
 * Registers the three bead node types and hands each size's Clone base the address of its own
 * shared leader pointer.
 */
#include "shared/Bead.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Bead);
TORVA_REGISTER_NODE_TYPE(Bead2);
TORVA_REGISTER_NODE_TYPE(Bead3);

namespace {

// Each size's clone group leader.
GatorNode* g_beadLeader = nullptr;
GatorNode* g_bead2Leader = nullptr;
GatorNode* g_bead3Leader = nullptr;

}  // namespace

Bead::Bead() : Clone(&g_beadLeader) {}
Bead2::Bead2() : Clone(&g_bead2Leader) {}
Bead3::Bead3() : Clone(&g_bead3Leader) {}
