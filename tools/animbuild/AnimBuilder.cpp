/*
 * Lays a clip out as one flat byte image in which tables are found by absolute offset and 0 stands
 * for an absent one. Build first reserves the fixed-size tables, then appends curves, key lists
 * and records at the end, patching each one's offset into its table entry. Build and its Writer
 * grow the same vector, so positions are held as offsets, which stay valid when it reallocates.
 * The string pool comes last because its text is packed without alignment.
 */
#include "tools/animbuild/AnimBuilder.h"

#include <algorithm>
#include <bit>
#include <fstream>

#include "foundation/LittleEndian.h"

namespace AnimImage {

// Serves both for patching and appending: a word past the end grows the image, with any gap filled
// by zeros.
void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
  if (image.size() < size_t{offset} + 4) image.resize(size_t{offset} + 4);
  WriteU32(image.data() + offset, value);
}

void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value) {
  PutU32(image, offset, std::bit_cast<uint32_t>(value));
}

// A word that doesn't fit wholly inside the image reads as 0, just like a stored 0.
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset) {
  return size_t{offset} + 4 <= image.size() ? ReadU32(image.data() + offset) : 0;
}

}  // namespace AnimImage

namespace {

using namespace AnimImage;

// Appends at the image's end, keeping every part on a 4-byte boundary.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& image) : image_(image) {}

  // The block is zero-filled, so fields that are not written later read as 0.
  uint32_t Reserve(size_t bytes) {
    const uint32_t at = End();
    image_.resize(image_.size() + bytes, 0);
    return at;
  }
  // Not a plain query: it pads the image to a multiple of 4 first, so the returned offset is where
  // the next part can start.
  uint32_t End() {
    while (image_.size() % 4 != 0) image_.push_back(0);
    return static_cast<uint32_t>(image_.size());
  }
  void U32(uint32_t value) { PutU32(image_, End(), value); }
  void F32(float value) { PutF32(image_, End(), value); }

  // Keys then coefficients; returns where they start.
  uint32_t Curve(const AnimBuilder::Channel& channel) {
    // No count is stored here, so a reader needs the segment count from the owning record. Two
    // segments take 3 keys and 8 coefficients, 44 bytes.
    const uint32_t at = End();
    for (float key : channel.keys) F32(key);
    for (const auto& segment : channel.segments) {
      for (float c : segment) F32(c);
    }
    return at;
  }

 private:
  std::vector<uint8_t>& image_;
};

}  // namespace

uint32_t AnimBuilder::AddString(std::string_view text) {
  strings_.emplace_back(text);
  return static_cast<uint32_t>(strings_.size() - 1);
}

std::vector<uint8_t> AnimBuilder::Build() const {
  std::vector<uint8_t> image(kHeaderSize, 0);
  Writer out(image);
  image[0] = 'A';
  image[1] = 'N';
  image[2] = 'I';
  image[3] = 'M';
  PutU32(image, kVersion, 11);
  PutF32(image, kDuration, duration);
  PutU32(image, kTrackCount, static_cast<uint32_t>(tracks.size()));
  PutU32(image, kEventTrackCount, static_cast<uint32_t>(events.size()));

  // Event names go after the added strings, so indices returned by AddString stay valid and event
  // e has name index strings_.size() + e. Equal names are not merged.
  std::vector<std::string> strings = strings_;
  for (const EventTrack& event : events) strings.push_back(event.name);

  // With two tracks and no events, the track table starts at 48 and the next block at 48 + 2 * 128
  // = 304.
  const uint32_t trackTable = tracks.empty() ? 0 : out.Reserve(tracks.size() * kTrackSize);
  const uint32_t eventTable = events.empty() ? 0 : out.Reserve(events.size() * kEventTrackSize);
  // Shared curves, driven records and a light are reachable only through the extension, so having
  // one of them forces the block. Without it their offsets would be patched relative to 0, over
  // the header.
  const bool extension = writeExtension || !sharedCurves.empty() || !driven.empty() || !lightRecord.empty();
  const uint32_t extensionBlock = extension ? out.Reserve(kExtensionSize) : 0;
  const uint32_t sharedTable = sharedCurves.empty() ? 0 : out.Reserve(sharedCurves.size() * 4);
  const uint32_t drivenTable = driven.empty() ? 0 : out.Reserve(driven.size() * 4);
  const uint32_t stringTable = strings.empty() ? 0 : out.Reserve(strings.size() * 4);
  PutU32(image, kTracks, trackTable);
  PutU32(image, kEventTracks, eventTable);
  PutU32(image, kExtension, extensionBlock);
  PutU32(image, kStringTable, stringTable);

  for (size_t t = 0; t < tracks.size(); ++t) {
    const uint32_t record = trackTable + static_cast<uint32_t>(t * kTrackSize);
    const Track& track = tracks[t];
    // This order defines the channel numbers used by the field helpers. Rotation x is channel 4:
    // count at 32, constant at 36, curve offset at 96.
    const Channel* channels[10] = {&track.extra,       &track.translation[0], &track.translation[1],
                                   &track.translation[2], &track.rotation[0], &track.rotation[1],
                                   &track.rotation[2],    &track.scale[0],    &track.scale[1],
                                   &track.scale[2]};
    for (uint32_t c = 0; c < 10; ++c) {
      const Channel& channel = *channels[c];
      PutU32(image, record + SegmentCountField(c), static_cast<uint32_t>(channel.segments.size()));
      PutF32(image, record + ConstantField(c), channel.constant);
      // A constant channel keeps the zero curve offset left by Reserve.
      if (!channel.segments.empty()) PutU32(image, record + CurveOffsetField(c), out.Curve(channel));
    }
    // A record whose track index is out of range matches no track and sets no flag.
    for (const DrivenRecord& named : driven) {
      if (named.track == t) image[record + kDrivenFlag] = 1;
    }
  }

  for (size_t e = 0; e < events.size(); ++e) {
    const uint32_t record = eventTable + static_cast<uint32_t>(e * kEventTrackSize);
    const EventTrack& event = events[e];
    // The key list begins with its own count, so three keys take 4 + 3 * 8 = 28 bytes.
    const uint32_t keys = out.End();
    out.U32(static_cast<uint32_t>(event.keys.size()));
    for (const auto& [time, value] : event.keys) {
      out.F32(time);
      out.F32(value);
    }
    PutU32(image, record, keys);
    PutU32(image, record + 4, static_cast<uint32_t>(strings_.size() + e));
    PutU32(image, record + 8, static_cast<uint32_t>(event.bone));
    PutU32(image, record + 12, event.flags);
  }

  if (extension) {
    PutU32(image, extensionBlock + kSharedCount, static_cast<uint32_t>(sharedCurves.size()));
    PutU32(image, extensionBlock + kSharedTable, sharedTable);
    PutU32(image, extensionBlock + kDrivenCount, static_cast<uint32_t>(driven.size()));
    PutU32(image, extensionBlock + kDrivenTable, drivenTable);
  }
  for (size_t s = 0; s < sharedCurves.size(); ++s) {
    const Channel& curve = sharedCurves[s];
    // Unlike a track channel, a shared curve carries its count and constant directly before its
    // keys, so one table offset is enough to read it.
    const uint32_t at = out.End();
    out.U32(static_cast<uint32_t>(curve.segments.size()));
    out.F32(curve.constant);
    out.Curve(curve);
    PutU32(image, sharedTable + static_cast<uint32_t>(s * 4), at);
  }
  for (size_t d = 0; d < driven.size(); ++d) {
    const DrivenRecord& record = driven[d];
    const uint32_t at = out.End();
    out.U32(record.track);
    out.U32(record.component);
    out.F32(record.scale);
    out.U32(static_cast<uint32_t>(record.terms.size()));
    for (const Term& term : record.terms) {
      out.F32(term.from);
      out.F32(term.to);
      out.F32(term.weight);
      out.U32(term.curve);
    }
    PutU32(image, drivenTable + static_cast<uint32_t>(d * 4), at);
  }
  if (!lightRecord.empty()) {
    // Reserve may reallocate the image, so begin() has to be taken after it.
    const uint32_t at = out.Reserve(lightRecord.size());
    std::copy(lightRecord.begin(), lightRecord.end(), image.begin() + at);
    PutU32(image, extensionBlock + kLightRecord, at);
  }

  // String offsets are relative to the pool, not the image: "ab" and "c" get 0 and 3, counting the
  // terminating zero. Bytes are added directly because Writer would pad between strings.
  if (!strings.empty()) {
    const uint32_t pool = out.End();
    PutU32(image, kStringPool, pool);
    for (size_t s = 0; s < strings.size(); ++s) {
      PutU32(image, stringTable + static_cast<uint32_t>(s * 4), static_cast<uint32_t>(image.size() - pool));
      image.insert(image.end(), strings[s].begin(), strings[s].end());
      image.push_back(0);
    }
  }
  // Pads the tail so that the image size is a multiple of 4.
  out.End();
  return image;
}

// If the file can't be opened the stream is already in a failed state, write does nothing and the
// result is false.
bool AnimBuilder::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> image = Build();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(file);
}
