/*
 * Takes one valid clip image, changes a copy of it and checks whether the clip still loads. Damage
 * to a part that is read must make the load fail and leave the clip empty, and so must cutting the
 * image short, while changes to unread parts must do no harm. The helpers find each part by
 * following the offsets stored in the image itself, so the cases name parts by their place in the
 * format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "world/AnimationClip.h"
#include "world/AnimationTestHelpers.h"

namespace {

using namespace anim_test;
using namespace AnimImage;

using Image = std::vector<uint8_t>;

// Returns a byte offset into the image, to which callers add a field's own offset. The helpers
// follow stored offsets as they find them, so a case has to look up its target before it
// overwrites anything on the way there.
uint32_t Track(const Image& image, uint32_t track) { return GetU32(image, kTracks) + track * kTrackSize; }
uint32_t Extension(const Image& image) { return GetU32(image, kExtension); }
// Two steps: the extension gives the table's place, and the table holds one four-byte offset per
// curve. Index 1 therefore reads the word 4 bytes into the table and returns where that curve
// starts.
uint32_t Shared(const Image& image, uint32_t index) {
  return GetU32(image, GetU32(image, Extension(image) + kSharedTable) + 4 * index);
}
uint32_t Driven(const Image& image, uint32_t index) {
  return GetU32(image, GetU32(image, Extension(image) + kDrivenTable) + 4 * index);
}
// Event tracks lie one after another as whole records, so the index is scaled by the record size
// and no offset table is read in between.
uint32_t EventTrack(const Image& image, uint32_t index) {
  return GetU32(image, kEventTracks) + index * kEventTrackSize;
}
// Track 0's translation x: a two-segment curve with keys 0, 1, 3.
uint32_t Curve(const Image& image) { return GetU32(image, Track(image, 0) + CurveOffsetField(1)); }

// Guards the tests below: if the untouched fixture failed to load, every refusal would pass
// without proving anything.
TEST(AnimationClipMalformed, TheFixtureLoads) {
  const auto clip = Load(EveryPart());
  EXPECT_TRUE(clip->IsLoaded());
  EXPECT_EQ(clip->GetTrackCount(), 2u);
}

TEST(AnimationClipMalformed, EveryBrokenPartIsRefused) {
  struct Case {
    const char* what;
    std::function<void(Image&)> corrupt;
  };
  // Far more entries than the image holds. For a table of four-byte offsets it also comes to
  // 0x100000000 bytes, which is 0 in 32 bits, so a size worked out in 32 bits would seem to fit.
  const uint32_t kHuge = 0x40000000;
  // Each case spoils one thing. "Keys going down" turns the keys 0, 1, 3 into 0, 5, 3. "Term count
  // wraps" relies on terms being 16 bytes apart: 0x10000000 of them make 0x100000000 bytes, or 0
  // in 32 bits. The term curve case uses index 2, the first one past the fixture's shared curves.
  const Case cases[] = {
      {"magic", [](Image& m) { m[0] = 'a'; }},
      {"version 10", [](Image& m) { PutU32(m, kVersion, 10); }},
      {"header cut short", [](Image& m) { m.resize(kHeaderSize - 1); }},
      {"duration NaN", [](Image& m) { PutF32(m, kDuration, NAN); }},
      {"duration negative", [](Image& m) { PutF32(m, kDuration, -1.0f); }},
      {"track count past the end", [=](Image& m) { PutU32(m, kTrackCount, kHuge); }},
      {"track count wraps", [](Image& m) { PutU32(m, kTrackCount, 0x02000000); }},
      {"tracks absent", [](Image& m) { PutU32(m, kTracks, 0); }},
      {"tracks past the end", [](Image& m) { PutU32(m, kTracks, static_cast<uint32_t>(m.size()) - 64); }},
      {"curve absent", [](Image& m) { PutU32(m, Track(m, 0) + CurveOffsetField(1), 0); }},
      {"curve past the end", [](Image& m) { PutU32(m, Track(m, 0) + CurveOffsetField(1), 0xFFFFFFF0); }},
      {"segment count past the end", [=](Image& m) { PutU32(m, Track(m, 0) + SegmentCountField(1), kHuge); }},
      {"segment count wraps", [](Image& m) { PutU32(m, Track(m, 0) + SegmentCountField(1), 0xCCCCCCCC); }},
      {"keys going down", [](Image& m) { PutF32(m, Curve(m) + 4, 5.0f); }},
      {"key NaN", [](Image& m) { PutF32(m, Curve(m) + 8, NAN); }},
      {"key infinite", [](Image& m) { PutF32(m, Curve(m), -INFINITY); }},
      {"extra curve past the end", [](Image& m) { PutU32(m, Track(m, 0) + CurveOffsetField(0), 0xFFFFFFFF); }},
      {"scale curve absent", [](Image& m) { PutU32(m, Track(m, 1) + SegmentCountField(9), 1); }},
      {"event count past the end", [=](Image& m) { PutU32(m, kEventTrackCount, kHuge); }},
      {"event tracks absent", [](Image& m) { PutU32(m, kEventTracks, 0); }},
      {"event keys past the end", [](Image& m) { PutU32(m, EventTrack(m, 0), static_cast<uint32_t>(m.size()) - 2); }},
      {"event key count past the end",
       [=](Image& m) { PutU32(m, GetU32(m, EventTrack(m, 0)), kHuge); }},
      {"event name index wraps", [](Image& m) { PutU32(m, EventTrack(m, 1) + 4, 0x40000000); }},
      {"string table absent", [](Image& m) { PutU32(m, kStringTable, 0); }},
      {"string pool past the end", [](Image& m) { PutU32(m, kStringPool, 0xFFFFFF00); }},
      {"string past the end", [](Image& m) { PutU32(m, GetU32(m, kStringTable) + 4, 0x7FFFFFFF); }},
      {"extension past the end", [](Image& m) { PutU32(m, kExtension, static_cast<uint32_t>(m.size()) - 8); }},
      {"shared count past the end", [=](Image& m) { PutU32(m, Extension(m) + kSharedCount, kHuge); }},
      {"shared table absent", [](Image& m) { PutU32(m, Extension(m) + kSharedTable, 0); }},
      {"shared curve absent", [](Image& m) { PutU32(m, GetU32(m, Extension(m) + kSharedTable), 0); }},
      {"shared curve past the end",
       [](Image& m) { PutU32(m, GetU32(m, Extension(m) + kSharedTable) + 4, static_cast<uint32_t>(m.size()) - 4); }},
      {"shared keys going down", [](Image& m) { PutF32(m, Shared(m, 0) + 8, 9.0f); }},
      {"shared segments past the end", [=](Image& m) { PutU32(m, Shared(m, 1), kHuge); }},
      {"driven count past the end", [=](Image& m) { PutU32(m, Extension(m) + kDrivenCount, kHuge); }},
      {"driven table absent", [](Image& m) { PutU32(m, Extension(m) + kDrivenTable, 0); }},
      {"driven record past the end",
       [](Image& m) { PutU32(m, GetU32(m, Extension(m) + kDrivenTable), static_cast<uint32_t>(m.size()) - 12); }},
      {"component 9", [](Image& m) { PutU32(m, Driven(m, 1) + 4, 9); }},
      {"component far out", [](Image& m) { PutU32(m, Driven(m, 0) + 4, 0x80000000); }},
      {"term count past the end", [=](Image& m) { PutU32(m, Driven(m, 0) + 12, kHuge); }},
      {"term count wraps", [](Image& m) { PutU32(m, Driven(m, 0) + 12, 0x10000000); }},
      {"term curve beyond the shared curves", [](Image& m) { PutU32(m, Driven(m, 0) + kDrivenHeaderSize + 12, 2); }},
      {"light record past the end",
       [](Image& m) { PutU32(m, Extension(m) + kLightRecord, static_cast<uint32_t>(m.size()) - kLightRecordSize + 4); }},
      {"last string unterminated", [](Image& m) { m.resize(m.size() - 4); }},
  };
  const Image valid = EveryPart().Build();
  for (const Case& c : cases) {
    // A fresh copy for each case, since some cases resize the image and damage left from an
    // earlier case would cause the refusal by itself.
    Image image = valid;
    c.corrupt(image);
    const auto clip = Load(image);
    EXPECT_FALSE(clip->IsLoaded()) << c.what;
    // Duration and track count must read as zero even when the header is intact and only a later
    // part, such as the last string, is broken.
    EXPECT_EQ(clip->GetDuration(), 0.0f) << c.what;
    EXPECT_EQ(clip->GetTrackCount(), 0u) << c.what;
  }
}

// Tries each length from the empty image up to four bytes short of the whole. Adding 4 to the
// size, rather than subtracting it from the unsigned total, keeps the bound from wrapping.
TEST(AnimationClipMalformed, EveryShortenedImageIsRefused) {
  const Image valid = EveryPart().Build();
  // The last string ends in the image's last four bytes, so every shorter image loses it
  // or more.
  for (size_t size = 0; size + 4 <= valid.size(); ++size) {
    const auto clip = Load(Image(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_FALSE(clip->IsLoaded()) << size;
  }
}

// The counterpart to the refusals: a loader that checked more than it needs would turn away usable
// clips, and these cases would catch it.
TEST(AnimationClipMalformed, PartsTheSamplerNeverReadsMayHoldAnything) {
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
  };
  // The last case leaves the channel's segment count alone, so its curve offset is not followed.
  // The refusal test sets that same channel's count to 1, and then the missing curve matters.
  // Terms are 16 bytes apart, so 28 is the second term's curve index, at 16 + 12.
  const Case cases[] = {
      // Header bytes 20-27, track bytes 120-123 and the extension's fifth and sixth words.
      {"unread words", [](Image& m) {
         PutU32(m, 20, 0xFFFFFFFF);
         PutU32(m, 24, 0xFFFFFFFF);
         PutU32(m, Track(m, 0) + 120, 0xFFFFFFFF);
         PutU32(m, Extension(m) + 16, 0xFFFFFFFF);
         PutU32(m, Extension(m) + 20, 0xFFFFFFFF);
       }},
      // An equal-ends term never reads its curve (the fixture's second term has index 7).
      {"equal-ends term with a far curve index", [](Image& m) { PutU32(m, Driven(m, 0) + kDrivenHeaderSize + 28, 0xFFFFFFFF); }},
      {"event track without a key list", [](Image& m) { PutU32(m, EventTrack(m, 0), 0); }},
      {"no light record", [](Image& m) { PutU32(m, Extension(m) + kLightRecord, 0); }},
      {"constant channel's curve offset", [](Image& m) { PutU32(m, Track(m, 1) + CurveOffsetField(9), 0xFFFFFFFF); }},
  };
  const Image valid = EveryPart().Build();
  for (const Case& c : cases) {
    Image image = valid;
    c.change(image);
    const auto clip = Load(image);
    EXPECT_TRUE(clip->IsLoaded()) << c.what;
  }
}

}  // namespace
