#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"
#include "foundation/bundles/BundleWrapper.h"
#include "tools/hotbuild/HotBuilder.h"
#include "foundation/AreaLoadTestSupport.h"

namespace {

using namespace HotImage;


std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((i * 7 + seed) % 23 + 'a');
  return out;
}

std::vector<uint8_t> ReadAll(File& file) {
  std::vector<uint8_t> out(static_cast<size_t>(file.GetSize()));
  if (!out.empty()) {
    EXPECT_EQ(file.Read(out.data(), static_cast<int32_t>(out.size())), file.GetSize());
  }
  return out;
}

// A world-like bundle: stored and compressed entries under mixed-case names,
// a nested compressed bundle, alternate data, and names with high bytes.
std::vector<uint8_t> SampleBundle() {
  HotBuilder inner;
  inner.AddStored("Zone01.bog", Pattern(300, 1));
  inner.AddCompressed("NAMES.tdf", Bytes("Names { a = 1 }"));
  HotBuilder outer;
  outer.AddNested("Verts.HOT", inner);
  outer.AddStored("abcd", Bytes("abcd-data"));
  outer.AddCompressed("Data.Hot", Pattern(5000, 2));
  outer.AddWithAlternate("Chunk.bin", Bytes("primary!"), Bytes("altdata!"));
  outer.AddStored("\xE9t\xE9.txt", Bytes("high"));
  outer.AddStored("empty", {});
  return outer.Build();
}

TEST(BundleDirectory, FindsByLowerCasedNameOnly) {
  const std::vector<uint8_t> image = SampleBundle();
  ASSERT_TRUE(BundleDirectory::Validate(image.data(), image.size()));
  const BundleDirectory directory(image.data(), image.size());
  ASSERT_EQ(directory.GetEntryCount(), 6u);

  struct Case {
    const char* name;
    const char* entry;  // null: not found
  };
  const Case cases[] = {
      {"Verts.HOT", "verts.hot"},
      {"verts.hot", "verts.hot"},
      {"DATA.HOT", "data.hot"},
      {"abcd", "abcd"},
      {"\xE9T\xE9.TXT", "\xE9t\xE9.txt"},  // only ASCII letters fold; high bytes sort last
      {"empty", "empty"},
      {"abc", nullptr},      // lower bound is abcd, which differs
      {"abcde", nullptr},
      {"aaa", nullptr},      // before every entry
      {"\xFF\xFF", nullptr}, // after every entry
      {"", nullptr},
      {"verts.hot/", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<BundleEntry> entry = directory.Find(c.name);
    if (c.entry == nullptr) {
      EXPECT_FALSE(entry) << c.name;
    } else {
      ASSERT_TRUE(entry) << c.name;
      EXPECT_EQ(directory.GetEntryName(*entry), c.entry);
    }
  }
  // The lower bound over part of the directory.
  EXPECT_EQ(directory.LowerBound(0, 6, "abc"), 0u);
  EXPECT_EQ(directory.LowerBound(0, 6, "zzz"), 5u);
  EXPECT_EQ(directory.LowerBound(0, 6, "\xFF"), 6u);
  EXPECT_EQ(directory.LowerBound(2, 4, "abcd"), 2u);
}

TEST(BundleDirectory, EmptyDirectoryFindsNothing) {
  const std::vector<uint8_t> image = HotBuilder().Build();
  ASSERT_EQ(image.size(), kHeaderSize);
  ASSERT_TRUE(BundleDirectory::Validate(image.data(), image.size()));
  const BundleDirectory directory(image.data(), image.size());
  EXPECT_EQ(directory.GetEntryCount(), 0u);
  EXPECT_FALSE(directory.Find(""));
  EXPECT_FALSE(directory.Find("verts.hot"));
  EXPECT_EQ(directory.OpenEntry("verts.hot"), nullptr);
}

TEST(BundleDirectory, OpensStoredEntriesInPlaceAndInflatesCompressedOnes) {
  const std::vector<uint8_t> image = SampleBundle();
  const BundleDirectory directory(image.data(), image.size());

  std::unique_ptr<File> stored = directory.OpenEntry("ABCD");
  ASSERT_NE(stored, nullptr);
  const BundleEntry abcd = *directory.Find("abcd");
  EXPECT_FALSE(abcd.IsCompressed());
  // No copy: the file reads the bundle's own bytes.
  EXPECT_EQ(stored->GetHandler()->GetContents(""),
            reinterpret_cast<const char*>(image.data() + abcd.dataOffset));
  EXPECT_EQ(ReadAll(*stored), Bytes("abcd-data"));

  std::unique_ptr<File> inflated = directory.OpenEntry("data.hot");
  ASSERT_NE(inflated, nullptr);
  EXPECT_TRUE(directory.Find("data.hot")->IsCompressed());
  EXPECT_EQ(inflated->GetSize(), 5000);
  EXPECT_EQ(ReadAll(*inflated), Pattern(5000, 2));

  std::unique_ptr<File> empty = directory.OpenEntry("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(directory.OpenEntry("missing"), nullptr);
}

TEST(BundleDirectory, NestedBundleOpensThroughItsParent) {
  const std::vector<uint8_t> image = SampleBundle();
  const BundleDirectory outer(image.data(), image.size());
  std::unique_ptr<File> file = outer.OpenEntry("verts.hot");
  ASSERT_NE(file, nullptr);
  const std::vector<uint8_t> nested = ReadAll(*file);
  ASSERT_TRUE(BundleDirectory::Validate(nested.data(), nested.size()));
  const BundleDirectory inner(nested.data(), nested.size());
  std::unique_ptr<File> names = inner.OpenEntry("names.TDF");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(ReadAll(*names), Bytes("Names { a = 1 }"));
  std::unique_ptr<File> zone = inner.OpenEntry("zone01.bog");
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(ReadAll(*zone), Pattern(300, 1));
}

TEST(BundleDirectory, EntryDataPrefersTheAlternate) {
  const std::vector<uint8_t> image = SampleBundle();
  const BundleDirectory directory(image.data(), image.size());
  const BundleEntry chunk = *directory.Find("chunk.bin");
  ASSERT_TRUE(chunk.HasAlternateData());
  uint32_t size = 0;
  const uint8_t* data = directory.GetEntryData(chunk, size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "altdata!");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(directory.GetStoredData(chunk)), 8), "primary!");

  const BundleEntry abcd = *directory.Find("abcd");
  data = directory.GetEntryData(abcd, size);
  EXPECT_EQ(data, image.data() + abcd.dataOffset);
  EXPECT_EQ(size, 9u);
}

// A wave keeps its header as alternate data and its samples as stored bytes, each
// shorter than the entry's size: the directory holds such an entry only to where
// its parts start, and readers that take the whole size are still refused.
TEST(BundleDirectory, EntryWithPartsApartIsCheckedByItsReaders) {
  std::vector<uint8_t> image = SampleBundle();
  const uint32_t total = static_cast<uint32_t>(image.size());
  const BundleEntry before = *BundleDirectory(image.data(), image.size()).Find("chunk.bin");
  PutU32(image, EntryField(before.index, kSize), total);
  EXPECT_TRUE(BundleDirectory::Validate(image.data(), image.size()));

  const BundleDirectory directory(image.data(), image.size());
  const BundleEntry chunk = *directory.Find("chunk.bin");
  uint32_t size = 0;
  EXPECT_EQ(directory.GetEntryData(chunk, size), nullptr);
  EXPECT_EQ(directory.GetStoredData(chunk), nullptr);
  EXPECT_EQ(directory.OpenEntry(chunk), nullptr);
  uint32_t available = 0;
  EXPECT_EQ(directory.GetBytesFrom(chunk.alternateOffset, available), image.data() + chunk.alternateOffset);
  EXPECT_EQ(available, total - chunk.alternateOffset);
  EXPECT_EQ(directory.GetBytesFrom(uint64_t{total} + 1, available), nullptr);
  EXPECT_EQ(available, 0u);

  // A compressed entry's stored bytes are inflated whole, so they are still held
  // to their size even with alternate data.
  std::vector<uint8_t> packed = SampleBundle();
  const BundleEntry data = *BundleDirectory(packed.data(), packed.size()).Find("data.hot");
  PutU32(packed, EntryField(data.index, kAlternateFlag), 1);
  PutU32(packed, EntryField(data.index, kCompressedSize), total);
  EXPECT_FALSE(BundleDirectory::Validate(packed.data(), packed.size()));
}

TEST(BundleDirectory, CompressedEntryMustInflateToExactlyItsSize) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&, const BundleEntry&)> patch;
  };
  const Case cases[] = {
      {"size larger than the stream gives",
       [](std::vector<uint8_t>& image, const BundleEntry& e) {
         PutU32(image, EntryField(e.index, kSize), e.size + 1);
       }},
      {"size smaller than the stream gives",
       [](std::vector<uint8_t>& image, const BundleEntry& e) {
         PutU32(image, EntryField(e.index, kSize), e.size - 1);
       }},
      {"stream cut short",
       [](std::vector<uint8_t>& image, const BundleEntry& e) {
         PutU32(image, EntryField(e.index, kCompressedSize), e.compressedSize / 2);
       }},
      {"corrupt stream",
       [](std::vector<uint8_t>& image, const BundleEntry& e) {
         for (uint32_t i = 2; i < 12; ++i) image[e.dataOffset + i] ^= 0x5A;
       }},
      {"bad zlib header",
       [](std::vector<uint8_t>& image, const BundleEntry& e) { image[e.dataOffset] = 0xFF; }},
      {"size beyond any deflate stream",
       [](std::vector<uint8_t>& image, const BundleEntry& e) {
         PutU32(image, EntryField(e.index, kSize), 0x7FFFFFF0);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = SampleBundle();
    const BundleEntry entry = *BundleDirectory(image.data(), image.size()).Find("data.hot");
    c.patch(image, entry);
    // Still a well-formed directory: only the stream is wrong.
    EXPECT_TRUE(BundleDirectory::Validate(image.data(), image.size())) << c.what;
    EXPECT_EQ(BundleDirectory(image.data(), image.size()).OpenEntry("data.hot"), nullptr) << c.what;
  }
}

// Every way a directory can point outside its image is rejected, and the view
// over the broken image still answers without reading out of bounds.
TEST(BundleDirectory, MalformedDirectoriesAreRejected) {
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  // Entry 0 of SampleBundle is "abcd" (stored), 1 "chunk.bin" (alternate),
  // 2 "data.hot" (compressed); the last is the high-byte name.
  const std::vector<uint8_t> good = SampleBundle();
  const uint32_t total = static_cast<uint32_t>(good.size());
  const uint32_t last = 5;
  struct Case {
    const char* what;
    Patch patch;
  };
  const Case cases[] = {
      {"magic", [](auto& i) { i[0] = 'h'; }},
      {"version 0", [](auto& i) { PutU32(i, kVersion, 0); }},
      {"version 2", [](auto& i) { PutU32(i, kVersion, 2); }},
      {"image shorter than the header", [](auto& i) { i.resize(kHeaderSize - 1); }},
      {"total size beyond the bytes present", [&](auto& i) { PutU32(i, kTotalSize, total + 1); }},
      {"file cut short", [](auto& i) { i.resize(i.size() - 1); }},
      {"total size below the header", [](auto& i) { PutU32(i, kTotalSize, kHeaderSize - 1); }},
      {"total size cuts the data", [&](auto& i) { PutU32(i, kTotalSize, total - 1); }},
      {"count past the image", [&](auto& i) { PutU32(i, kEntryCount, (total - kHeaderSize) / kEntrySize + 1); }},
      {"count that wraps 32 bits", [](auto& i) { PutU32(i, kEntryCount, 0x08000000); }},
      {"count of all ones", [](auto& i) { PutU32(i, kEntryCount, 0xFFFFFFFF); }},
      {"name pool past the image", [&](auto& i) { PutU32(i, kNamePool, total + 1); }},
      {"name offset past the image", [&](auto& i) { PutU32(i, EntryField(0, kNameOffset), total); }},
      {"name offset wraps", [](auto& i) { PutU32(i, EntryField(3, kNameOffset), 0xFFFFFFFF); }},
      {"name not terminated",
       [&](auto& i) {
         // Move the last name to the very end of the image with no zero after it.
         i.push_back('x');
         PutU32(i, kTotalSize, total + 1);
         PutU32(i, EntryField(last, kNameOffset), total - GetU32(i, kNamePool));
       }},
      {"stored data past the image", [&](auto& i) { PutU32(i, EntryField(0, kSize), total); }},
      {"data offset past the image", [&](auto& i) { PutU32(i, EntryField(0, kDataOffset), total + 1); }},
      {"data range wraps 32 bits",
       [](auto& i) {
         PutU32(i, EntryField(0, kDataOffset), 0xFFFFFFF0);
         PutU32(i, EntryField(0, kSize), 0x20);
       }},
      {"compressed data past the image",
       [&](auto& i) { PutU32(i, EntryField(2, kCompressedSize), total); }},
      {"alternate offset past the image",
       [&](auto& i) { PutU32(i, EntryField(1, kAlternateOffset), total + 1); }},
      {"data offset past the image on an entry with alternate data",
       [&](auto& i) { PutU32(i, EntryField(1, kDataOffset), total + 1); }},
      {"alternate range wraps 32 bits",
       [](auto& i) { PutU32(i, EntryField(1, kAlternateOffset), 0xFFFFFFFC); }},
      {"alternate flag with its offset past the image",
       [&](auto& i) {
         PutU32(i, EntryField(0, kAlternateFlag), 1);
         PutU32(i, EntryField(0, kAlternateOffset), total + 1);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.patch(image);
    // Exactly the bytes present, so a read past them shows under AddressSanitizer.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size()]);
    std::memcpy(copy.get(), image.data(), image.size());
    EXPECT_FALSE(BundleDirectory::Validate(copy.get(), image.size())) << c.what;

    const BundleDirectory directory(copy.get(), image.size());
    for (const char* name : {"abcd", "chunk.bin", "data.hot", "verts.hot", "\xE9t\xE9.txt", "zz"}) {
      directory.OpenEntry(name);
    }
    for (uint32_t e = 0; e < directory.GetEntryCount(); ++e) {
      const BundleEntry entry = directory.GetEntry(e);
      directory.GetEntryName(entry);
      uint32_t size = 0;
      if (const uint8_t* data = directory.GetEntryData(entry, size)) {
        volatile uint8_t sink = size > 0 ? data[size - 1] : 0;
        (void)sink;
      }
      directory.OpenEntry(entry);
    }
  }
  // The unpatched image passes.
  EXPECT_TRUE(BundleDirectory::Validate(good.data(), good.size()));
}

TEST(BundleDirectory, EveryTruncationIsRejectedWithoutReadingPastIt) {
  const std::vector<uint8_t> good = SampleBundle();
  for (size_t length = 0; length < good.size(); ++length) {
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[length + 1]);
    if (length > 0) std::memcpy(copy.get(), good.data(), length);
    ASSERT_FALSE(BundleDirectory::Validate(copy.get(), length)) << length;
    const BundleDirectory directory(copy.get(), length);
    for (const char* name : {"abcd", "chunk.bin", "data.hot", "verts.hot", "empty"}) {
      std::unique_ptr<File> file = directory.OpenEntry(name);
      // Whatever opens lies wholly inside the bytes present.
      if (file != nullptr && !directory.Find(name)->IsCompressed()) {
        const BundleEntry entry = *directory.Find(name);
        ASSERT_LE(uint64_t{entry.dataOffset} + entry.size, length) << name << " at " << length;
      }
    }
  }
}

TEST(BundleDirectory, ViewOfAWrapperUsesItsMemory) {
  DestroyBundleArena();
  SetBundleArenaSize(4 * BundleArena::kBlockSize);
  const std::vector<uint8_t> image = SampleBundle();
  // The loader reads whole sectors: the wrapper is the file rounded up to 2048.
  const uint32_t rounded = (static_cast<uint32_t>(image.size()) + 2047) & ~2047u;
  SmartRef<BundleWrapper> bundle(new BundleWrapper(rounded, 0));
  ASSERT_NE(bundle->GetData(), nullptr);
  std::memcpy(bundle->GetData(), image.data(), image.size());
  std::memset(bundle->GetData() + image.size(), 0xCD, rounded - image.size());
  EXPECT_TRUE(BundleDirectory::Validate(bundle->GetData(), bundle->GetSize()));
  const BundleDirectory directory(*bundle);
  EXPECT_EQ(directory.GetImageSize(), image.size());
  std::unique_ptr<File> file = directory.OpenEntry("Data.hot");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), Pattern(5000, 2));

  SmartRef<BundleWrapper> none(new BundleWrapper(0, 0));
  EXPECT_EQ(BundleDirectory(*none).GetEntryCount(), 0u);
  EXPECT_FALSE(BundleDirectory(*none).Find("data.hot"));
  bundle.Release();
  none.Release();
  DestroyBundleArena();
  SetBundleArenaSize(BundleArena::kDefaultTotalSize);
}

TEST(BundleDirectory, BuilderOrdersNamesByUnsignedBytes) {
  HotBuilder builder;
  for (const char* name : {"b", "\x80", "A", "aa", "a", "B.TXT", "\xFF"}) builder.AddStored(name, Bytes(name));
  const std::vector<uint8_t> image = builder.Build();
  const BundleDirectory directory(image.data(), image.size());
  std::vector<std::string> names;
  for (uint32_t i = 0; i < directory.GetEntryCount(); ++i) {
    names.emplace_back(directory.GetEntryName(directory.GetEntry(i)));
  }
  // "A" and "a" are one name after lower-casing; both entries are kept.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "aa", "b", "b.txt", "\x80", "\xFF"}));
  EXPECT_EQ(GetU32(image, kTotalSize), image.size());
}

}  // namespace
