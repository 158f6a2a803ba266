#include "scene/WaveAsset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"
#include "foundation/bundles/BundleWrapper.h"
#include "scene/SoundCache.h"
#include "tools/hotbuild/HotBuilder.h"
#include "foundation/BundleTestSupport.h"
#include "SourceRoot.h"

namespace {

const std::filesystem::path kFixtures = SourceRoot() / "tests/scene/fixtures";

void PutU16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void WavePutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void WavePutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// A wave image laid out field by field; every field can be bent.
struct WaveLayout {
  uint32_t formatSize = 16;
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint32_t avg = 16000;
  uint16_t align = 2;
  uint16_t bits = 16;
  int padding = -1;  // PAAD payload size; -1 for none
  uint32_t paddingClaim = 0xFFFFFFFF;  // PAAD size field; all ones: the real size
  std::vector<uint8_t> samples = {0, 0};
  uint32_t dataClaim = 0xFFFFFFFF;  // data size field; all ones: the real size
  const char* dataTag = "data";
};

std::vector<uint8_t> MakeWave(const WaveLayout& s) {
  std::vector<uint8_t> v;
  WavePutTag(v, "RIFF");
  WavePutU32(v, 0);
  WavePutTag(v, "WAVE");
  WavePutTag(v, "fmt ");
  WavePutU32(v, s.formatSize);
  std::vector<uint8_t> record;
  PutU16(record, s.tag);
  PutU16(record, s.channels);
  WavePutU32(record, s.rate);
  WavePutU32(record, s.avg);
  PutU16(record, s.align);
  PutU16(record, s.bits);
  record.resize(s.formatSize, 0);
  v.insert(v.end(), record.begin(), record.end());
  if (s.padding >= 0) {
    WavePutTag(v, "PAAD");
    WavePutU32(v, s.paddingClaim != 0xFFFFFFFF ? s.paddingClaim : static_cast<uint32_t>(s.padding));
    v.resize(v.size() + static_cast<size_t>(s.padding), 0xEE);
  }
  WavePutTag(v, s.dataTag);
  WavePutU32(v, s.dataClaim != 0xFFFFFFFF ? s.dataClaim : static_cast<uint32_t>(s.samples.size()));
  v.insert(v.end(), s.samples.begin(), s.samples.end());
  return v;
}

std::vector<uint8_t> ReadFixture(const char* name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Parses a heap copy of exactly the image's bytes, so a read past them shows
// under the address sanitizer.
bool Parse(const std::vector<uint8_t>& image, platform::AudioFormat& format, uint32_t& offset, uint32_t& size) {
  std::vector<uint8_t> exact(image);
  exact.shrink_to_fit();
  return ParseWaveHeader(exact.data(), static_cast<uint32_t>(exact.size()), format, offset, size);
}

TEST(WaveHeader, AcceptsTheLayoutAndRejectsBrokenHeaders) {
  struct Case {
    const char* what;
    WaveLayout layout;
    bool ok;
    uint32_t offset;
    uint32_t size;
  };
  auto with = [](auto change) {
    WaveLayout s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"smallest file: fmt 16, data 2", WaveLayout{}, true, 44, 2},
      {"padding moves the samples", with([](WaveLayout& s) { s.padding = 20; }), true, 72, 2},
      {"empty padding", with([](WaveLayout& s) { s.padding = 0; }), true, 52, 2},
      {"a longer format record", with([](WaveLayout& s) { s.formatSize = 18; }), true, 46, 2},
      {"14-byte record of a compressed format",
       with([](WaveLayout& s) { s.formatSize = 14, s.tag = 2, s.samples.assign(4, 0); }), true, 42, 4},
      {"data beyond the end", with([](WaveLayout& s) { s.dataClaim = 3; }), false, 0, 0},
      {"data size near 4 GiB", with([](WaveLayout& s) { s.dataClaim = 0xFFFFFFF0; }), false, 0, 0},
      {"padding past the end", with([](WaveLayout& s) { s.padding = 4, s.paddingClaim = 40; }), false, 0, 0},
      {"padding size wraps 32 bits", with([](WaveLayout& s) { s.padding = 4, s.paddingClaim = 0xFFFFFFF8; }), false,
       0, 0},
      {"format chunk of 13", with([](WaveLayout& s) { s.formatSize = 13, s.samples.assign(5, 0); }), false, 0, 0},
      {"PCM without a sample size", with([](WaveLayout& s) { s.formatSize = 14, s.samples.assign(4, 0); }), false, 0,
       0},
      {"no bytes per second", with([](WaveLayout& s) { s.avg = 0; }), false, 0, 0},
      {"another chunk before data", with([](WaveLayout& s) { s.dataTag = "fact"; }), false, 0, 0},
      {"45 bytes", with([](WaveLayout& s) { s.samples.assign(1, 0); }), false, 0, 0},
  };
  for (const Case& c : cases) {
    platform::AudioFormat format;
    uint32_t offset = 0;
    uint32_t size = 0;
    EXPECT_EQ(Parse(MakeWave(c.layout), format, offset, size), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(offset, c.offset) << c.what;
      EXPECT_EQ(size, c.size) << c.what;
    }
  }
}

TEST(WaveHeader, ChunkSizesFromTheFileCannotWrapOrReadPastTheImage) {
  std::vector<uint8_t> image = MakeWave(WaveLayout{});
  platform::AudioFormat format;
  uint32_t offset = 0;
  uint32_t size = 0;
  // F + 20 lands the next tag far outside (or, wrapped in 32 bits, inside) the image.
  for (uint32_t formatSize : {0xFFFFFFFFu, 0xFFFFFFECu, 0x80000000u, 27u}) {
    std::vector<uint8_t> bent = image;
    for (int i = 0; i < 4; ++i) bent[16 + i] = static_cast<uint8_t>(formatSize >> (8 * i));
    EXPECT_FALSE(Parse(bent, format, offset, size)) << formatSize;
  }
  // Wrong tags.
  for (size_t at : {0u, 8u, 12u, 36u}) {
    std::vector<uint8_t> bent = image;
    bent[at] ^= 0x20;
    EXPECT_FALSE(Parse(bent, format, offset, size)) << at;
  }
  EXPECT_FALSE(ParseWaveHeader(nullptr, 0, format, offset, size));
}

TEST(WaveHeader, EveryTruncatedFixtureIsRejected) {
  for (const char* name : {"tone.wav", "stereo.wav", "byte.wav", "six.wav", "six8.wav"}) {
    const std::vector<uint8_t> whole = ReadFixture(name);
    ASSERT_GT(whole.size(), 46u) << name;
    platform::AudioFormat format;
    uint32_t offset = 0;
    uint32_t size = 0;
    EXPECT_TRUE(Parse(whole, format, offset, size)) << name;
    for (size_t length = 0; length < whole.size(); ++length) {
      const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      ASSERT_FALSE(Parse(part, format, offset, size)) << name << " cut to " << length;
      WaveAsset wave("cut.wav");
      ASSERT_FALSE(wave.LoadFromImage(part)) << name << " cut to " << length;
      EXPECT_FALSE(wave.format.has_value());
      EXPECT_EQ(wave.samples, nullptr);
    }
  }
}

// Files written by sox, loaded through the cache from disk.
TEST(WaveFiles, SoxFixturesLoadWithTheirFormat) {
  struct Case {
    const char* name;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t avg;
    uint16_t align;
    uint32_t dataSize;
    float duration;
  };
  const Case cases[] = {
      {"tone", 1, 8000, 16, 16000, 2, 800, 0.05f},
      {"STEREO", 2, 8000, 16, 32000, 4, 1600, 0.05f},
      {"byte.wav", 1, 8000, 8, 8000, 1, 400, 0.05f},
      // Six channels come out as the folded front pair; the duration is the file's.
      {"six", 2, 8000, 16, 32000, 4, 640, 0.02f},
      {"six8", 2, 8000, 8, 16000, 2, 320, 0.02f},
  };
  SoundCache cache;
  cache.SetFolder(kFixtures.string());
  for (const Case& c : cases) {
    AssetHandle<WaveAsset> wave = cache.Get(c.name);
    ASSERT_TRUE(wave) << c.name;
    EXPECT_TRUE(wave->loaded);
    ASSERT_TRUE(wave->format.has_value());
    EXPECT_EQ(wave->format->formatTag, platform::kAudioFormatPcm) << c.name;
    EXPECT_EQ(wave->format->channels, c.channels) << c.name;
    EXPECT_EQ(wave->format->samplesPerSec, c.rate) << c.name;
    EXPECT_EQ(wave->format->bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(wave->format->avgBytesPerSec, c.avg) << c.name;
    EXPECT_EQ(wave->format->blockAlign, c.align) << c.name;
    EXPECT_TRUE(wave->format->IsPlayable()) << c.name;
    EXPECT_EQ(wave->dataSize, c.dataSize) << c.name;
    EXPECT_EQ(wave->dataOffset, 44u) << c.name;
    EXPECT_EQ(wave->samples, wave->fileImage.data() + 44) << c.name;
    EXPECT_FLOAT_EQ(wave->duration, c.duration) << c.name;
  }
  // sox's own 6-channel layout has a "fact" chunk before the data, which the loader
  // does not take; 24-bit six-channel files cannot be folded. Neither is kept.
  EXPECT_FALSE(cache.Get("extensible"));
  EXPECT_FALSE(cache.Get("six24"));
  EXPECT_FALSE(cache.Get("missing"));
  EXPECT_EQ(cache.GetAssetCount(), 5u);
}

TEST(WaveFiles, FilesOfFortyFiveBytesOrLessAreNotWaves) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "torva_wave_test";
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> image = MakeWave(WaveLayout{});
  for (size_t length : {image.size(), image.size() - 1}) {
    std::ofstream(folder / "short.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(length));
    SoundCache cache;
    cache.SetFolder(folder.string());
    AssetHandle<WaveAsset> wave = cache.Get("short");
    EXPECT_EQ(static_cast<bool>(wave), length == 46) << length;
    if (wave) {
      EXPECT_EQ(wave->dataOffset, 44u);
    }
  }
  std::filesystem::remove_all(folder);
}

int16_t Sample16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

TEST(WaveFold, SixChannels16BitBecomeStereoOfAveragedFrontAndCentre) {
  // 1 s at 1000 frames a second; frames repeat a table of hard cases.
  struct Frame {
    int16_t fl, fr, c, left, right;
  };
  const Frame table[] = {
      {100, -100, 50, 75, -25},
      {-3, 3, 0, -1, 1},  // truncation toward zero, not down
      {32767, -32768, 32767, 32767, 0},
      {-32768, -32768, -32767, -32767, -32767},
  };
  WaveLayout s;
  s.channels = 6, s.rate = 1000, s.avg = 12000, s.align = 12;
  s.samples.clear();
  for (int i = 0; i < 1000; ++i) {
    const Frame& f = table[i % 4];
    for (int16_t v : {f.fl, f.fr, f.c, int16_t{1111}, int16_t{2222}, int16_t{3333}}) PutU16(s.samples, static_cast<uint16_t>(v));
  }
  WaveAsset wave("six.wav");
  ASSERT_TRUE(wave.LoadFromImage(MakeWave(s)));
  EXPECT_FLOAT_EQ(wave.duration, 1.0f);
  EXPECT_EQ(wave.format->channels, 2);
  EXPECT_EQ(wave.format->avgBytesPerSec, 4000u);
  EXPECT_EQ(wave.format->blockAlign, 4);
  EXPECT_EQ(wave.dataSize, 4000u);
  EXPECT_TRUE(wave.format->IsPlayable());
  for (int i = 0; i < 1000; ++i) {
    const Frame& f = table[i % 4];
    ASSERT_EQ(Sample16(wave.samples + i * 4), f.left) << i;
    ASSERT_EQ(Sample16(wave.samples + i * 4 + 2), f.right) << i;
  }
}

TEST(WaveFold, EightBitSamplesAreUnsignedAndPartialFramesAreDropped) {
  WaveLayout s;
  s.channels = 6, s.avg = 48000, s.align = 6, s.bits = 8;
  s.samples = {200, 255, 100, 1, 2, 3, 0, 10, 1, 9, 9, 9,
               // a trailing partial frame of 5 bytes
               7, 7, 7, 7, 7};
  WaveAsset wave("six.wav");
  ASSERT_TRUE(wave.LoadFromImage(MakeWave(s)));
  EXPECT_EQ(wave.format->channels, 2);
  EXPECT_EQ(wave.format->avgBytesPerSec, 16000u);
  EXPECT_EQ(wave.format->blockAlign, 2);
  ASSERT_EQ(wave.dataSize, 4u);
  EXPECT_EQ(std::vector<uint8_t>(wave.samples, wave.samples + 4), (std::vector<uint8_t>{150, 177, 0, 5}));

  // The same with 16-bit frames: 11 trailing bytes are not a frame.
  WaveLayout t;
  t.channels = 6, t.avg = 96000, t.align = 12;
  t.samples.assign(12 + 11, 0);
  ASSERT_TRUE(wave.LoadFromImage(MakeWave(t)));
  EXPECT_EQ(wave.dataSize, 4u);

  // Sizes the fold does not know.
  t.bits = 24, t.align = 18, t.avg = 144000;
  EXPECT_FALSE(wave.LoadFromImage(MakeWave(t)));
  EXPECT_FALSE(wave.loaded);
}

class WaveBundleTest : public ::testing::Test {
 protected:
  void TearDown() override { cache.Clear(); }

  void Lend(const HotBuilder& builder) { cache.AddBundle(MakeBundle(builder), false); }

  // The header as alternate data and the samples as the entry's data, both of the
  // whole wave's size.
  static void AddWave(HotBuilder& builder, const char* name, const WaveLayout& layout, bool compressed = false) {
    const std::vector<uint8_t> header = MakeWave(layout);
    std::vector<uint8_t> samples = layout.samples;
    samples.resize(header.size(), 0);
    if (compressed) {
      builder.AddCompressed(name, samples);
    } else {
      builder.AddWithAlternate(name, samples, header);
    }
  }

  ScopedBundleArena arena{8};
  SoundCache cache;
};

TEST_F(WaveBundleTest, SamplesAtSeventyTwoAreUsedInPlaceAndOthersRejected) {
  WaveLayout good;
  good.padding = 20;
  good.samples = {1, 2, 3, 4, 5, 6, 7, 8};
  WaveLayout unpadded = good;
  unpadded.padding = -1;
  WaveLayout longer = good;
  longer.padding = 24;
  HotBuilder builder;
  AddWave(builder, "Boom.wav", good);
  AddWave(builder, "plain.wav", unpadded);
  AddWave(builder, "long.wav", longer);
  AddWave(builder, "packed.wav", good, true);
  Lend(builder);
  // The bundle is searched by file name; the folder does not matter.
  cache.SetFolder(kFixtures.string());

  AssetHandle<WaveAsset> boom = cache.Get("sfx\\BOOM");
  ASSERT_TRUE(boom);
  EXPECT_TRUE(boom->loaded);
  EXPECT_EQ(boom->dataOffset, 72u);
  EXPECT_EQ(boom->dataSize, 8u);
  EXPECT_TRUE(boom->fileImage.empty());
  EXPECT_FLOAT_EQ(boom->duration, 8.0f / 16000.0f);
  const BundleLookup lookup = cache.FindInBundles("boom.wav");
  EXPECT_EQ(boom->samples, lookup.data);
  EXPECT_EQ(std::vector<uint8_t>(boom->samples, boom->samples + 8), good.samples);

  // Valid headers all, but the samples would not start at 72; compressed entries
  // cannot be used in place.
  EXPECT_FALSE(cache.Get("plain"));
  EXPECT_FALSE(cache.Get("long"));
  EXPECT_FALSE(cache.Get("packed"));

  // A bundle wave found in a bundle is not looked for on disk: "tone" is a fixture
  // file, but the bundle's broken entry is what counts.
  HotBuilder shadow;
  AddWave(shadow, "tone.wav", unpadded);
  cache.ReleaseBundles(true);
  Lend(shadow);
  EXPECT_FALSE(cache.Get("tone"));

  // The released bundle lives on while the wave plays from it.
  EXPECT_EQ(std::vector<uint8_t>(boom->samples, boom->samples + 8), good.samples);
}

// The header and the samples apart, neither as long as the entry's size, and the
// wave the last entry, so nothing follows its parts but what the test puts there.
TEST_F(WaveBundleTest, HeaderAndSamplesAreEachCheckedOnlyAsFarAsTheyAreRead) {
  WaveLayout layout;
  layout.padding = 20;
  layout.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<uint8_t> whole = MakeWave(layout);
  const std::vector<uint8_t> header(whole.begin(), whole.begin() + 72);
  const uint32_t samples = static_cast<uint32_t>(layout.samples.size());
  struct Case {
    const char* what;
    bool samplesLast;   // else the header ends the image
    uint32_t size;      // the entry's size
    uint32_t claim;     // the header's sample count
    bool loads;
  };
  const Case cases[] = {
      {"header last, size 72 + D", false, 72 + samples, samples, true},
      {"samples last, size 72 + D", true, 72 + samples, samples, true},
      {"size above 72 + D", true, 72 + samples + 50, samples, true},
      {"72 + D above the size", false, 72 + samples, samples + 1, false},
      {"samples run past the image", true, 72 + samples + 50, samples + 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> claimed = header;
    for (int i = 0; i < 4; ++i) claimed[68 + i] = static_cast<uint8_t>(c.claim >> (8 * i));
    HotBuilder builder;
    builder.AddStored("a.txt", {1, 2, 3});
    // The builder puts an entry's alternate data after its stored bytes; swapping the
    // two offsets puts the samples last.
    if (c.samplesLast) {
      builder.AddWithAlternate("zz.wav", claimed, layout.samples);
    } else {
      builder.AddWithAlternate("zz.wav", layout.samples, claimed);
    }
    std::vector<uint8_t> image = builder.Build();
    namespace hot = HotImage;
    const uint32_t dataField = hot::EntryField(1, hot::kDataOffset);
    const uint32_t alternateField = hot::EntryField(1, hot::kAlternateOffset);
    if (c.samplesLast) {
      const uint32_t stored = hot::GetU32(image, dataField);
      hot::PutU32(image, dataField, hot::GetU32(image, alternateField));
      hot::PutU32(image, alternateField, stored);
    }
    hot::PutU32(image, hot::EntryField(1, hot::kSize), c.size);
    // What the area load accepts: the directory itself is sound either way.
    EXPECT_TRUE(BundleDirectory::Validate(image.data(), image.size()));

    cache.PurgeUnused();
    cache.ReleaseBundles(true);
    cache.AddBundle(MakeBundle(image), false);
    const AssetHandle<WaveAsset> wave = cache.Get("zz");
    ASSERT_EQ(static_cast<bool>(wave), c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(wave->dataOffset, 72u);
    ASSERT_EQ(wave->dataSize, samples);
    EXPECT_EQ(std::vector<uint8_t>(wave->samples, wave->samples + samples), layout.samples);
  }
}

}  // namespace
