#pragma once

// The one-line reports of a zone load about data that is missing or damaged around the
// zone and that the load passes over: its configuration, its world's sections, the
// level's bundles and its loose folders. Each says what is wrong and where, on the
// standard error; the load goes on without what is missing.

#include <string>
#include <vector>

#include "foundation/AssetCache.h"

class TextData;
struct BundleOutcome;

// A data file as the player finds it on disk: the file itself when it is there, else
// where it should be under the data folder.
std::string DataFilePath(const std::string& gamePath);

// The names each cache of a level's loose folders had asked for in vain, taken before a
// load so that its own misses can be told apart.
using ZoneMisses = std::vector<AssetCache::MissCounts>;
ZoneMisses TakeZoneMisses();
// One line for each kind of asset the load asked for in vain while the level's loose
// folder of that kind is missing.
void ReportMissingLooseFolders(const std::string& zone, const std::string& levelPath, const ZoneMisses& before);

// One line for each bundle file that was there and did not load (the world's aside: a
// zone without it is said where it fails), and one for each of the common particles,
// rumbles and textures bundles that every level has and this one lacks.
void ReportZoneBundles(const std::string& zone, const std::string& levelPath,
                       const std::vector<BundleOutcome>& bundles);

// One line for a configuration that is missing, damaged or holds a number no float
// holds, and one naming the sections the load reads that the world's index lacks.
void ReportZoneWorldData(const std::string& zone, const std::string& levelPath, const TextData& world);
