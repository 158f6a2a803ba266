#pragma once

// Builds the static world of the scene from an area's two world bundles: the zone
// nodes under the scene root (ascending zone number), the shared WorldData, the
// engine's world collision tree, the world's lights and fog zones, and a new scene
// renderer. Main thread, while the load screen is up.

#include <memory>
#include <string_view>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"

class TextData;

// Returns the world's "Index.tdf" (the caller's), or null when the load fails; a failed
// load keeps nothing it made and leaves the scene and the collision tree as they were.
// The world configuration is re-read in every case (an empty name re-reads the last).
// Both bundle references are released on return.
std::unique_ptr<TextData> LoadWorld(std::string_view worldName, SmartRef<BundleWrapper> data,
                                    SmartRef<BundleWrapper> geometry);
