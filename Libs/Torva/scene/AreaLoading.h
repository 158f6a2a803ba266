#pragma once

// The level manager's two calls around an area load: FlushAssetCaches before it and
// LoadAreaWithLoadScreen, which reads the area's bundles into the engine's caches
// while the load screen keeps drawing, then builds the world.

#include <memory>
#include <string_view>
#include <vector>

class LoadScreen;
class TextData;
struct BundleOutcome;

// Empties the scene, purges what nobody holds and takes the lent bundles back from the
// caches; all also releases the bundles kept from a level's common folder (pass true
// when the level folder changes). With carryFiles, assets made from a file on disk
// that a cache shares between names are carried instead (AssetCache::
// PurgeUnusedCarryingFiles): the level loaded next finds the ones it uses again, and
// PurgeCarriedAssets after its load deletes the rest.
void FlushAssetCaches(bool all, bool carryFiles = false);
void PurgeCarriedAssets();

// Loads the area's bundles (and the level's common ones with loadCommon), then the
// world. Returns the world's text data, or null when no world was built. Always
// returns: missing, unreadable and malformed bundles are skipped, and `bundles`, when
// given, receives what became of each.
std::unique_ptr<TextData> LoadAreaWithLoadScreen(std::string_view path, std::string_view areaName,
                                                 LoadScreen* screen, bool loadCommon,
                                                 std::vector<BundleOutcome>* bundles = nullptr);
