/*
 * Registers the flying node type and returns zero for its gravity.
 */
#include "shared/FireBug.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(FireBug);

FireBug::FireBug() = default;

FireBug::~FireBug() = default;

float FireBug::GetGravity() { return 0.0f; }
