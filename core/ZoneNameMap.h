#pragma once

// The zone's named level nodes: the critters made from its data and its regions.
// The zone's object reader files the critters, the zone unload forgets them;
// regions are the region manager's, every one the zone makes. Names resolve
// through the live registries, so a node deleted since is never returned.

#include <string_view>

class TorvaSceneNode;

// A critter made from the zone's data, under its data instance name and under
// the name it is registered by.
void AddCritterToNameMap(std::string_view instanceName, std::string_view registeredName);
void ClearNodeNameMap();
// The node of that name (any case): a critter first, then a region by instance
// name, then by node name; null when none.
TorvaSceneNode* FindNodeInNameMap(std::string_view name);
