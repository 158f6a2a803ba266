// Writes the seed inputs of the fuzz targets whose inputs are binary: area bundles,
// sound bundles, streamed waves and zip archives, each a few valid ones made with the
// project's writers and a few broken on purpose, and one of each kind of file the data
// builders write. Run from the source root:
//   fuzz_seeds fuzz/corpus
// Text seeds (rumble patterns, art settings, world configurations) are kept as written.

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/flybuild/FlyBuilder.h"
#include "tools/fontbuild/FontDescription.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/rumblebuild/RumbleBuilder.h"
#include "tools/savebuild/DiaryBuilder.h"
#include "tools/soundbuild/SoundBuilder.h"
#include "tools/stringbuild/StringBlobBuilder.h"
#include "tools/texbuild/TextureBuilder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path gRoot;

void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gRoot / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Bytes zlib cannot shrink, so a nested bundle takes several inflation slices.
Bytes Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

Bytes Truncated(Bytes bytes, size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// The index of an entry by name in a built image; the names are sorted lower-case.
uint32_t EntryIndex(const Bytes& image, const std::string& name) {
  const uint32_t count = HotImage::GetU32(image, HotImage::kEntryCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = HotImage::GetU32(image, HotImage::EntryField(i, HotImage::kNameOffset));
    const uint32_t pool = HotImage::GetU32(image, HotImage::kNamePool);
    if (std::string(reinterpret_cast<const char*>(image.data() + pool + offset)) == name) return i;
  }
  std::fprintf(stderr, "no entry %s\n", name.c_str());
  std::exit(1);
}

void PatchEntry(Bytes& image, const std::string& name, uint32_t field, uint32_t value) {
  HotImage::PutU32(image, HotImage::EntryField(EntryIndex(image, name), field), value);
}

// --- Area loads: the image serves as the world and the models-and-animations bundle.

HotBuilder Labelled(const std::string& label, size_t noise = 0) {
  HotBuilder builder;
  builder.AddStored("id.txt", Text(label));
  if (noise > 0) builder.AddStored("noise.bin", Noise(noise, static_cast<uint32_t>(label.size())));
  return builder;
}

HotBuilder AreaBundle(bool world, bool models, size_t noise = 0) {
  HotBuilder builder = Labelled("area");
  if (world) {
    builder.AddNested("verts.hot", Labelled("verts", noise));
    builder.AddNested("data.hot", Labelled("data"));
  }
  if (models) {
    builder.AddNested("models.hot", Labelled("models", noise));
    builder.AddNested("anims.hot", Labelled("anims"));
  }
  return builder;
}

void AreaSeeds() {
  Save("AreaLoad", "valid-small", AreaBundle(true, true).Build());
  // Several slices of input per nested bundle.
  const Bytes sliced = AreaBundle(true, true, 5000).Build();
  Save("AreaLoad", "valid-sliced", sliced);
  Save("AreaLoad", "valid-world-only", AreaBundle(true, false).Build());
  Save("AreaLoad", "valid-models-only", AreaBundle(false, true).Build());

  HotBuilder stored = Labelled("area");
  stored.AddNested("verts.hot", Labelled("verts"), false);
  stored.AddNested("data.hot", Labelled("data"), false);
  Save("AreaLoad", "nested-stored", stored.Build());

  HotBuilder notBundles = Labelled("area");
  notBundles.AddCompressed("models.hot", Noise(3000, 7));
  notBundles.AddCompressed("anims.hot", Text("not a bundle"));
  Save("AreaLoad", "nested-not-bundles", notBundles.Build());

  Bytes longer = sliced;
  const uint32_t vertsSize = HotImage::GetU32(longer, HotImage::EntryField(EntryIndex(longer, "verts.hot"), HotImage::kSize));
  PatchEntry(longer, "verts.hot", HotImage::kSize, vertsSize + 100);
  Save("AreaLoad", "nested-size-too-large", longer);

  Bytes shorter = sliced;
  PatchEntry(shorter, "models.hot", HotImage::kSize, 64);
  Save("AreaLoad", "nested-size-too-small", shorter);

  Bytes huge = sliced;
  PatchEntry(huge, "data.hot", HotImage::kSize, 0x7FFFFFF0);
  Save("AreaLoad", "nested-size-huge", huge);

  Bytes corrupt = sliced;
  const uint32_t index = EntryIndex(corrupt, "models.hot");
  const uint32_t data = HotImage::GetU32(corrupt, HotImage::EntryField(index, HotImage::kDataOffset));
  for (uint32_t i = 40; i < 60; ++i) corrupt[data + i] ^= 0x5A;
  Save("AreaLoad", "nested-stream-corrupt", corrupt);

  Bytes cut = sliced;
  PatchEntry(cut, "anims.hot", HotImage::kCompressedSize, 8);
  Save("AreaLoad", "nested-stream-cut", cut);

  Save("AreaLoad", "truncated", Truncated(sliced, sliced.size() / 2));
}

// --- Waves.

struct Wave {
  uint32_t formatSize = 16;
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  int padding = -1;  // "PAAD" payload; -1 for none
  uint32_t frames = 64;
  int64_t dataClaimExtra = 0;  // added to the data chunk's size field
};

void PutU16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

Bytes Samples(const Wave& w) {
  const size_t count = static_cast<size_t>(w.frames) * w.channels * (w.bits / 8);
  Bytes samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>(i * 37 + 11);
  return samples;
}

Bytes MakeWave(const Wave& w, const Bytes& samples) {
  const uint16_t align = static_cast<uint16_t>(w.channels * w.bits / 8);
  Bytes out;
  PutTag(out, "RIFF");
  PutU32(out, 0);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, w.formatSize);
  Bytes record;
  PutU16(record, w.tag);
  PutU16(record, w.channels);
  PutU32(record, w.rate);
  PutU32(record, w.rate * align);
  PutU16(record, align);
  PutU16(record, w.bits);
  record.resize(w.formatSize, 0);
  out.insert(out.end(), record.begin(), record.end());
  if (w.padding >= 0) {
    PutTag(out, "PAAD");
    PutU32(out, static_cast<uint32_t>(w.padding));
    out.resize(out.size() + static_cast<size_t>(w.padding), 0);
  }
  PutTag(out, "data");
  PutU32(out, static_cast<uint32_t>(static_cast<int64_t>(samples.size()) + w.dataClaimExtra));
  out.insert(out.end(), samples.begin(), samples.end());
  HotImage::PutU32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

Bytes MakeWave(const Wave& w) { return MakeWave(w, Samples(w)); }

// A bundle wave: the whole wave as alternate data, its samples as the entry's data.
void AddBundleWave(HotBuilder& builder, const std::string& name, const Wave& w, bool compressed = false) {
  const Bytes samples = Samples(w);
  const Bytes header = MakeWave(w, samples);
  Bytes data = samples;
  data.resize(header.size(), 0);
  if (compressed) {
    builder.AddCompressed(name, data);
  } else {
    builder.AddWithAlternate(name, data, header);
  }
}

void SoundBundleSeeds() {
  // 36 bytes of header and format, 8 + 20 of padding and 8 of data header: samples at 72.
  Wave mono;
  mono.padding = 20;
  Wave stereo8 = mono;
  stereo8.channels = 2;
  stereo8.bits = 8;
  Wave six = mono;
  six.channels = 6;
  six.frames = 8;
  Wave extended = mono;
  extended.formatSize = 18;
  extended.padding = 18;

  HotBuilder valid;
  AddBundleWave(valid, "Boom.wav", mono);
  AddBundleWave(valid, "Splash.wav", stereo8);
  AddBundleWave(valid, "six.wav", six);
  AddBundleWave(valid, "extended.wav", extended);
  valid.AddStored("readme.txt", Text("not a wave"));
  Save("SoundBundle", "valid", valid.Build());

  Wave unpadded = mono;
  unpadded.padding = -1;
  Wave longClaim = mono;
  longClaim.dataClaimExtra = 1000;
  Wave wrapClaim = mono;
  wrapClaim.dataClaimExtra = 0xFFFFFF00;
  Wave noRate = mono;
  noRate.rate = 0;
  HotBuilder broken;
  AddBundleWave(broken, "unpadded.wav", unpadded);
  AddBundleWave(broken, "long.wav", longClaim);
  AddBundleWave(broken, "wrap.wav", wrapClaim);
  AddBundleWave(broken, "norate.wav", noRate);
  AddBundleWave(broken, "packed.wav", mono, true);
  broken.AddStored("plain.wav", MakeWave(mono));
  Save("SoundBundle", "broken-waves", broken.Build());

  // Alternate data that stops short of the samples it describes.
  HotBuilder shortHeader;
  AddBundleWave(shortHeader, "a.wav", mono);
  Bytes image = shortHeader.Build();
  PatchEntry(image, "a.wav", HotImage::kSize, 40);
  Save("SoundBundle", "header-cut", image);
}

void WaveStreamSeeds() {
  Wave mono;
  mono.rate = 22050;
  mono.frames = 300;
  Save("WaveStream", "valid-mono16", MakeWave(mono));
  Wave stereo = mono;
  stereo.channels = 2;
  stereo.padding = 20;
  Save("WaveStream", "valid-stereo16-padded", MakeWave(stereo));
  Wave byte = mono;
  byte.bits = 8;
  Save("WaveStream", "valid-mono8", MakeWave(byte));
  Wave six = mono;
  six.channels = 6;
  six.frames = 50;
  Save("WaveStream", "valid-six", MakeWave(six));

  // Samples beyond the file's end, and the data tag beyond the streamer's head read.
  Wave longClaim = mono;
  longClaim.dataClaimExtra = 5000;
  Save("WaveStream", "data-past-end", MakeWave(longClaim));
  Wave farData = mono;
  farData.padding = 5000;
  Save("WaveStream", "data-beyond-head", MakeWave(farData));
  Wave odd = mono;
  odd.channels = 2;
  Bytes oddSamples = Samples(odd);
  oddSamples.pop_back();
  Save("WaveStream", "partial-frame", MakeWave(odd, oddSamples));
  Wave floatTag = mono;
  floatTag.tag = 3;
  floatTag.bits = 32;
  Save("WaveStream", "float", MakeWave(floatTag));
  // A block size of zero under a byte rate that is not.
  Bytes noAlign = MakeWave(mono);
  noAlign[32] = noAlign[33] = 0;
  Save("WaveStream", "no-block-align", noAlign);
  Save("WaveStream", "truncated-header", Truncated(MakeWave(mono), 30));
}

// --- Zip archives, written with minizip's writer.

struct ZipFile {
  std::string name;
  std::string text;
};

Bytes MakeZip(const std::vector<ZipFile>& files, bool stored) {
  const fs::path path = fs::temp_directory_path() / "torva-seed.zip";
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) std::exit(1);
  for (const ZipFile& file : files) {
    zip_fileinfo info{};
    info.dosDate = 0x58210000;
    if (zipOpenNewFileInZip64(zip, file.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                              stored ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, file.text.data(), static_cast<unsigned>(file.text.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK) {
      std::exit(1);
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) std::exit(1);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

// Where a local header's field lies: the first entry's starts at 0.
constexpr size_t kLocalCrc = 14;
constexpr size_t kLocalUncompressedSize = 22;

void ZipSeeds() {
  const std::vector<ZipFile> files = {
      {"Levels/Bayou/Area.tdf", "Version = 1;\n[Area] { Name = Bayou; }\n"},
      {"config/artsettings.tdf", "Version = 1;\n"},
      {"readme.txt", std::string(300, 'z')},
      {"empty.bin", ""},
  };
  Save("ZipArchive", "valid-deflated", MakeZip(files, false));
  const Bytes stored = MakeZip(files, true);
  Save("ZipArchive", "valid-stored", stored);
  Save("ZipArchive", "valid-empty", MakeZip({}, false));

  Bytes crc = stored;
  crc[kLocalCrc] ^= 0xFF;
  Save("ZipArchive", "bad-crc", crc);
  Bytes bigger = stored;
  HotImage::PutU32(bigger, kLocalUncompressedSize, 0x7FFFFFFF);
  Save("ZipArchive", "size-claim", bigger);
  // The central directory's sizes too: every copy of the first entry's size says more.
  Bytes central = stored;
  for (size_t i = 0; i + 46 <= central.size(); ++i) {
    if (central[i] == 'P' && central[i + 1] == 'K' && central[i + 2] == 1 && central[i + 3] == 2) {
      HotImage::PutU32(central, i + 24, 0x10000);
      break;
    }
  }
  Save("ZipArchive", "central-size-claim", central);
  Save("ZipArchive", "truncated", Truncated(stored, stored.size() - 30));
}

// --- Particle effects: every table of the format, and each kind of damage the reader refuses.

FlyControllerDescription FlyCurve(uint16_t target, uint16_t kind, uint16_t channels) {
  FlyControllerDescription controller;
  controller.target = target;
  controller.kind = kind;
  controller.channels = channels;
  for (uint16_t channel = 0; channel < channels; ++channel) {
    controller.keys[channel] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.0f, 0.0f}, {1.0f, 0.25f, 0.0f, 0.0f}};
  }
  return controller;
}

Bytes FlyEffect() {
  FlyDescription description;
  description.flags = 0x7;
  description.duration = 2.0f;
  description.forces = {FlyForceDescription::Constant({0.0f, -9.8f, 0.0f}), FlyForceDescription::Wind({0.5f, 0.0f, 0.0f}, 2.0f)};
  for (uint32_t surface = 1; surface <= 6; ++surface) {
    FlyEmitterDescription emitter;
    emitter.position = {static_cast<float>(surface), 0.0f, 0.0f};
    FFlyEmitterDef& def = emitter.definition;
    def.surfaceType = surface;
    def.surfaceA[0] = 1.0f;
    def.surfaceA[1] = 2.0f;
    def.maxParticles = 40;
    def.initialBurst = 8;
    def.spawnRate[1] = 120.0f;
    def.speed[1] = 3.0f;
    def.coneAngle[1] = 1.0f;
    def.flags = 0x87 | (surface == 6 ? 0x200 : 0);
    def.SetKind(1, 1);
    def.SetKind(3, surface % 2 == 0 ? 2 : 3);
    def.SetKind(4, 1);
    def.SetKind(5, 3);
    def.SetKind(13, 2);
    def.SetKind(16, 3);
    emitter.controllers = {FlyCurve(3, 2, 3), FlyCurve(5, 3, 1), FlyCurve(13, 2, 3), FlyCurve(16, 3, 1), FlyCurve(40, 2, 1)};
    emitter.forces = {FlyForceDescription::Floor(0.5f, -1.0f), FlyForceDescription::Vortex(1.0f, 5.0f, {0.0f, 1.0f, 0.0f}, {}),
                      FlyForceDescription::Attractor(4.0f, 1.0f, 3.0f, {0.0f, 2.0f, 0.0f})};
    emitter.textures = {"spark.dds", surface % 2 == 0 ? "smoke.dds" : "glow.dds"};
    description.emitters.push_back(emitter);
  }
  return FlyBuilder::Build(description);
}

void FlySeeds() {
  const Bytes valid = FlyEffect();
  Save("FlyFile", "valid-every-part", valid);
  Save("FlyFile", "valid-empty", FlyBuilder::Build(FlyDescription{}));
  Save("FlyFile", "truncated-header", Truncated(valid, 40));
  Save("FlyFile", "truncated-pool", Truncated(valid, valid.size() - 3));
  const auto patched = [&](const std::string& name, uint32_t offset, uint32_t value) {
    Bytes image = valid;
    HotImage::PutU32(image, offset, value);
    Save("FlyFile", name, image);
  };
  const uint32_t records = HotImage::GetU32(valid, FlyImage::kEmitterOffset);
  const uint32_t controllers = HotImage::GetU32(valid, records + FlyImage::kControllerOffset);
  patched("version-2", FlyImage::kVersion, 2);
  patched("emitter-count-huge", FlyImage::kEmitterCount, 0xFFFFFFFFu);
  patched("emitter-table-wraps", FlyImage::kEmitterOffset, 0xFFFFFF80u);
  patched("force-count-huge", FlyImage::kForceCount, 0x10000000u);
  patched("controller-count-huge", records + FlyImage::kControllerCount, 0xFFFFFFFFu);
  patched("name-list-wraps", records + FlyImage::kNameList, 0xFFFFFFFEu);
  patched("four-channels", controllers + FlyImage::kChannels, 4);
  patched("key-run-past-end", controllers + FlyImage::kKeyCounts, 0xFFFF);
  Bytes unknown = valid;
  HotImage::PutU32(unknown, HotImage::GetU32(valid, records + FlyImage::kEmitterForceOffset), 7);
  Save("FlyFile", "force-type-unknown", unknown);
  patched("string-offset-past-pool", HotImage::GetU32(valid, FlyImage::kStringTable), 0x7FFFFFFFu);
  Bytes unterminated = valid;
  unterminated.back() = 'x';
  Save("FlyFile", "string-unterminated", unterminated);
  patched("max-particles-huge", records + FlyImage::kDefinition + FlyImage::kDefMaxParticles, 0xFFFFFFFFu);
}

// --- What the data builders write: the shapes the game's own files take.

Bytes Described(DataBuildFunction build, const std::string& text, const std::string& folder = ".") {
  TextData data;
  std::string stripped = text;
  DataBuildSource source;
  source.path = "seed";
  source.folder = folder;
  source.text = text;
  Bytes out;
  DataBuildError error;
  if (!TextData::StripComments(stripped) || !data.ParseBlock(stripped, "seed") || !build(data, source, out, error)) {
    std::fprintf(stderr, "seed description fails at %d: %s\n", error.line, error.message.c_str());
    std::exit(1);
  }
  return out;
}

void BuilderSeeds() {
  // A cube with its mip chain, translucent, in the legacy header.
  Save("DDSTextureLoader", "built_cube_mips.dds",
       Described(&BuildDdsTexture,
                 "Width = 8; Height = 8; Cube = 1; GradientY = 0 0 0 255 255 255 255 100;"
                 "[Face] { } [Face] { Fill = 1 2 3; } [Face] { } [Face] { } [Face] { } [Face] { Noise = 1 9; }"));
  // Stereo 8-bit and mono 16-bit, their samples placed at 72 by a padding chunk.
  Save("WaveHeader", "built_stereo8.wav",
       Described(&BuildWave, "SampleRate = 8000; Channels = 2; Bits = 8; Duration = 0.02; [Noise] { Pan = -0.5; }"));
  Save("WaveHeader", "built_mono16.wav", Described(&BuildWave, "SampleRate = 11025; Duration = 0.01; [Tone] { Frequency = 440; }"));
  // Packs of both versions with codes past Latin-1, a shadow and an empty glyph 0.
  const fs::path fontFolder = fs::temp_directory_path() / "torva-seed-font";
  fs::create_directories(fontFolder);
  std::ofstream(fontFolder / "font.txt") << "cell 5\nglyph 20 1\n..\nglyph 41 1\n.#.\n#.#\n###\nshape dot 0\n#\n"
                                            "compose C0 41 dot\nglyph 10A 0\n##\n##\n";
  Save("BitmapFont", "built_v5.xpr",
       Described(&BuildFontPackDescription, "Source = font.txt; Version = 5; Shadow = 0 0 0 128; TextureWidth = 16;",
                 fontFolder.string()));
  Save("BitmapFont", "built_v4.xpr",
       Described(&BuildFontPackDescription, "Source = font.txt; Version = 4; Scale = 2; TextureWidth = 32;",
                 fontFolder.string()));
  std::ofstream(fontFolder / "keys.tdf") << "[strings] { a = 3; b = 9; c = 65534; }";
  Save("StringBlob", "built.blob",
       Described(&BuildStringBlob, "Table = keys.tdf; [strings] { c = Fin\\n\\u010A; a = \u00e9t\u00e9; b = \\1.5x; }",
                 fontFolder.string()));
  std::ofstream(fontFolder / "lines.tdf") << "[strings] { a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; }";
  Save("CreditsLines", "built-credits.blob",
       Described(&BuildStringBlob,
                 "Table = lines.tdf; [strings] { a = <b>Title; b = <s>Small; c = <w>Left<split>Right; "
                 "d = <split>; e = <b; f = \\u0020; g = A<split>B<split>C; }",
                 fontFolder.string()));
  fs::remove_all(fontFolder);
  Save("RumblePattern", "built-adsr-square.rbl",
       Described(&BuildRumblePattern,
                 "Duration = 0.8; SampleRate = 25; Looped = true;"
                 "[LeftMotor] { pattern = adsr; max = 90; sustain = 40; attacktime = 0.1; releasetime = 0.3; }"
                 "[RightMotor] { pattern = square; max = 60; cyclelength = 0.2; cycleoffset = 0.05; }"));
  Save("SaveArchive", "built-initial.diary",
       Described(&BuildDiary,
                 "[saveData.tdf] { [Levels] { } }"
                 "[level_zone.tdf] { [Objects] { [a_1] { Location = 1 2 3; } } [Regions] { } [Locators] { } }"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  AreaSeeds();
  SoundBundleSeeds();
  WaveStreamSeeds();
  ZipSeeds();
  FlySeeds();
  BuilderSeeds();
  return 0;
}
