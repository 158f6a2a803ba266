#pragma once

// The zone's named level nodes: its regions and the critters made from its
// data, by lower-cased name. The zone readers fill it, the zone unload clears
// it. Names resolve through the live registries, so a node deleted since is
// never returned.

#include <string_view>

class TorvaSceneNode;

void AddCritterToNameMap(std::string_view name);
void AddRegionToNameMap(std::string_view name);
void ClearNodeNameMap();
// The node of that name (any case), or null.
TorvaSceneNode* FindNodeInNameMap(std::string_view name);
