#pragma once

// Writes "ANIM" version 11 clip images: tracks of constant or curved channels, shared
// curves with the driven records that read them, event tracks, a light record and the
// string table. Build writes exactly what it was given, valid or not; tests patch the
// image afterwards to make broken ones (AnimImage has the field offsets).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AnimImage {
// Header fields.
constexpr uint32_t kMagic = 0;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kDuration = 8;
constexpr uint32_t kTrackCount = 12;
constexpr uint32_t kEventTrackCount = 16;
constexpr uint32_t kTracks = 28;
constexpr uint32_t kEventTracks = 32;
constexpr uint32_t kExtension = 36;
constexpr uint32_t kStringTable = 40;
constexpr uint32_t kStringPool = 44;
constexpr uint32_t kHeaderSize = 48;
// Track record: channel c (0 extra, 1-3 translation, 4-6 rotation, 7-9 scale) has its
// segment count at 8c, its constant at 8c + 4 and its curve offset at 80 + 4c.
constexpr uint32_t kTrackSize = 128;
constexpr uint32_t kDrivenFlag = 124;
inline uint32_t SegmentCountField(uint32_t channel) { return 8 * channel; }
inline uint32_t ConstantField(uint32_t channel) { return 8 * channel + 4; }
inline uint32_t CurveOffsetField(uint32_t channel) { return 80 + 4 * channel; }
// Event-track record: key list, name, bone, flags.
constexpr uint32_t kEventTrackSize = 16;
// Extension words.
constexpr uint32_t kSharedCount = 0;
constexpr uint32_t kSharedTable = 4;
constexpr uint32_t kDrivenCount = 8;
constexpr uint32_t kDrivenTable = 12;
constexpr uint32_t kLightRecord = 24;
constexpr uint32_t kExtensionSize = 28;
// Driven record: track, component, scale, term count, then terms {from, to, weight, curve}.
constexpr uint32_t kDrivenHeaderSize = 16;
constexpr uint32_t kTermSize = 16;
constexpr uint32_t kLightRecordSize = 84;

void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value);
void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value);
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset);
}  // namespace AnimImage

class AnimBuilder {
 public:
  // Constant when it has no segments; otherwise keys.size() == segments.size() + 1.
  // Each segment holds c3, c2, c1, c0.
  struct Channel {
    float constant = 0.0f;
    std::vector<float> keys;
    std::vector<std::array<float, 4>> segments;

    static Channel Constant(float value) { return Channel{value, {}, {}}; }
    static Channel Curve(std::vector<float> keys, std::vector<std::array<float, 4>> segments) {
      return Channel{0.0f, std::move(keys), std::move(segments)};
    }
  };
  struct Track {
    Channel extra;
    std::array<Channel, 3> translation;
    std::array<Channel, 3> rotation;
    std::array<Channel, 3> scale;
  };
  struct Term {
    float from = 0.0f;
    float to = 0.0f;
    float weight = 0.0f;
    uint32_t curve = 0;
  };
  // Component 0-8: translation x, y, z, rotation x, y, z, scale x, y, z. A record sets
  // the driven flag of the track it names.
  struct DrivenRecord {
    uint32_t track = 0;
    uint32_t component = 0;
    float scale = 1.0f;
    std::vector<Term> terms;
  };
  struct EventTrack {
    std::string name;
    int32_t bone = 0;
    uint32_t flags = 0;
    std::vector<std::pair<float, float>> keys;  // time, value
  };

  float duration = 0.0f;
  std::vector<Track> tracks;
  std::vector<Channel> sharedCurves;
  std::vector<DrivenRecord> driven;  // written in this order
  std::vector<EventTrack> events;
  // Written as given when not empty; its name field indexes the string table.
  std::vector<uint8_t> lightRecord;
  // Forces an extension block even with no shared curves, driven records or light.
  bool writeExtension = false;

  // A string of the table (event names are added after these); returns its index.
  uint32_t AddString(std::string_view text);

  std::vector<uint8_t> Build() const;
  // Writes Build() to a real path (no "game:" resolution); false on failure.
  bool WriteFile(const std::string& path) const;

 private:
  std::vector<std::string> strings_;
};
