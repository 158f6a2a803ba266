#pragma once

// A trigger volume of level data that names the music around it: a pair of
// songs blended across its plane, or one song inside it. Its script,
// MusicRegionMain, tells the music manager when the hero enters or leaves.

#include <string>

#include "foundation/math/Vector4.h"
#include "scene/RegionTrigger.h"

class MusicRegion : public RegionTrigger {
 public:
  static constexpr float kDefaultFalloff = 100.0f;

  // Reads the region, then reshapes it: a box as thick as the blend band when
  // both songs are set, else a plane.
  void Load(const TextData& section) override;
  bool Save(std::string& out) override;
  // Music regions take no part in area loading or health waypoints: their
  // outline only.
  void DrawDebug() override;

  // Through the region's place, facing its rotated +Y.
  Vector4 GetPlane() const;

  const std::string& GetSongFront() const { return songFront_; }
  const std::string& GetSongBack() const { return songBack_; }
  // Half-width of the blend band in hundredths of a world unit.
  float GetSongFalloff() const { return songFalloff_; }

 private:
  std::string songFront_;
  std::string songBack_;
  float songFalloff_ = kDefaultFalloff;
};
