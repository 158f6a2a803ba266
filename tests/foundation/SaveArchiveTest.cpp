/*
 * Checks the byte layout SaveArchive writes and the input it refuses, by building images by hand
 * and comparing or loading them. An image is a 16-byte header with the entry count at 8, then
 * 64-byte records, then zlib streams at offsets divisible by four. A record holds a 48-byte name,
 * then the compressed size at +48, the uncompressed size at +52, the offset at +56 and a zero word
 * at +60. Loading judges header and records but does not inflate, so a bad stream shows up only in
 * ReadTextData. Later tests repeat the work through files, with write faults and read error
 * counts.
 */
#include "foundation/SaveArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/FileHandler.h"
#include "foundation/TextData.h"
#include "platform/FileStream.h"
#include "platform/FileTestFolder.h"
#include "ReadErrorCount.h"

namespace {

// Little-endian whatever the host order: bytes 1, 2, 0, 0 give 513. All four bytes from at on must
// exist.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// The inverse of GetU32. It overwrites in place and never grows the vector, so the damage cases
// can patch a field without moving the rest.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = uint8_t(value >> (8 * i));
  }
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes, bytes.size() - 4, value);
}

// A 64-byte record as the file holds it.
void AppendRecord(std::vector<uint8_t>& bytes, std::string_view name, uint32_t compressed,
                  uint32_t uncompressed, uint32_t offset) {
  const size_t at = bytes.size();
  // The zero fill pads and terminates a shorter name. A name of 48 bytes or more fills the field
  // and leaves no terminator.
  bytes.resize(at + 48, 0);
  std::memcpy(bytes.data() + at, name.data(), std::min<size_t>(name.size(), 48));
  AppendU32(bytes, compressed);
  AppendU32(bytes, uncompressed);
  AppendU32(bytes, offset);
  AppendU32(bytes, 0);
}

// The count is written as given; the caller must append that many records for the image to be
// valid.
std::vector<uint8_t> Header(uint32_t count) {
  std::vector<uint8_t> bytes = {'D', 'E', 'A', 'R'};
  AppendU32(bytes, 1);
  AppendU32(bytes, count);
  AppendU32(bytes, 0);
  return bytes;
}

std::vector<uint8_t> Compress(std::string_view text) {
  // compress takes the buffer's capacity in size and returns the real length there, so the buffer
  // starts at the worst case and is cut down afterwards.
  std::vector<uint8_t> out(compressBound(uLong(text.size())));
  uLongf size = uLongf(out.size());
  compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  out.resize(size);
  return out;
}

std::vector<uint8_t> Image(const SaveArchive& archive) {
  std::vector<uint8_t> image;
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
  // used here.
  EXPECT_TRUE(archive.SaveToMemory(image));
  return image;
}

// The two markers keep failures apart: "<unread>" means the entry was absent or would not inflate
// or parse, "<missing>" that it was read but lacks the key.
std::string ReadValue(const SaveArchive& archive, std::string_view entry, std::string_view key) {
  TextData data;
  if (!archive.ReadTextData(entry, data)) {
    return "<unread>";
  }
  return data.GetString(key, "<missing>");
}

TEST(SaveArchive, EmptyArchiveIsTheBareHeader) {
  SaveArchive archive;
  const std::vector<uint8_t> image = Image(archive);
  EXPECT_EQ(image, Header(0));

  SaveArchive loaded;
  EXPECT_TRUE(loaded.LoadFromMemory(image.data(), image.size()));
  EXPECT_EQ(Image(loaded), image);
}

TEST(SaveArchive, NamesIgnoreCase) {
  SaveArchive archive;
  ASSERT_TRUE(archive.StoreText("Zone1", "a = 1;"));
  ASSERT_TRUE(archive.StoreText("zone1", "b = 2;"));
  const std::vector<uint8_t> image = Image(archive);
  // The second store replaced the first, so one record is left, and its name starts right behind
  // the header at 16.
  EXPECT_EQ(GetU32(image, 8), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 16), "zone1");
  EXPECT_EQ(ReadValue(archive, "ZONE1", "b"), "2");
  EXPECT_EQ(ReadValue(archive, "zone1", "a"), "<missing>");
}

// Three entries of 5, 8 and 3 compressed bytes, stored out of order with
// gaps, come out sorted at 208, 216 and 224 with zero padding between.
TEST(SaveArchive, LayoutIsSortedAndFourByteAligned) {
  std::vector<uint8_t> input = Header(3);
  AppendRecord(input, "gamma", 3, 30, 400);
  AppendRecord(input, "alpha", 5, 10, 300);
  AppendRecord(input, "beta", 8, 20, 350);
  // Fills the gaps with a byte that must not turn up in the saved image, where padding is zero.
  input.resize(420, 0xEE);
  // These bytes are not zlib streams. The load must accept them and the save must write them back
  // unchanged, so neither may inflate or repack an entry.
  const uint8_t alpha[5] = {1, 2, 3, 4, 5};
  const uint8_t beta[8] = {6, 7, 8, 9, 10, 11, 12, 13};
  const uint8_t gamma[3] = {14, 15, 16};
  std::memcpy(&input[300], alpha, 5);
  std::memcpy(&input[350], beta, 8);
  std::memcpy(&input[400], gamma, 3);

  SaveArchive archive;
  ASSERT_TRUE(archive.LoadFromMemory(input.data(), input.size()));

  std::vector<uint8_t> expected = Header(3);
  AppendRecord(expected, "alpha", 5, 10, 208);
  AppendRecord(expected, "beta", 8, 20, 216);
  AppendRecord(expected, "gamma", 3, 30, 224);
  ASSERT_EQ(expected.size(), 208u);
  expected.insert(expected.end(), alpha, alpha + 5);
  expected.insert(expected.end(), {0, 0, 0});
  expected.insert(expected.end(), beta, beta + 8);
  // The last entry gets no padding: the image ends at 224 + 3 = 227.
  expected.insert(expected.end(), gamma, gamma + 3);
  EXPECT_EQ(Image(archive), expected);
}

TEST(SaveArchive, EntriesAreZlibStreamsOfTheTextAndItsZero) {
  const std::string texts[] = {"b = 2;", "a = 1; [s] { c = x y z; }", ""};
  SaveArchive archive;
  for (int i = 0; i < 3; ++i) {
    // The names sort in index order, so record i belongs to texts[i].
    ASSERT_TRUE(archive.StoreText("entry" + std::to_string(i), texts[i]));
  }
  const std::vector<uint8_t> image = Image(archive);
  ASSERT_EQ(GetU32(image, 8), 3u);

  uint32_t expectedOffset = 16 + 3 * 64;
  size_t end = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t record = 16 + 64 * size_t(i);
    const std::string& text = texts[i];
    // The extra byte is the terminating zero from c_str. The streams are compared byte for byte,
    // so the archive has to compress exactly as zlib's compress does with its default level.
    const std::vector<uint8_t> stream = Compress(std::string_view(text.c_str(), text.size() + 1));
    EXPECT_EQ(GetU32(image, record + 48), stream.size()) << i;
    EXPECT_EQ(GetU32(image, record + 52), text.size() + 1) << i;
    EXPECT_EQ(GetU32(image, record + 56), expectedOffset) << i;
    EXPECT_EQ(GetU32(image, record + 60), 0u);
    end = expectedOffset + stream.size();
    ASSERT_LE(end, image.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), image.begin() + expectedOffset)) << i;
    // Rounds up to the next multiple of four: an end of 213 gives 216, and 216 stays 216.
    expectedOffset = (uint32_t(end) + 3) & ~3u;
    // The second condition stops the loop after the last stream, where the image ends without
    // padding.
    for (size_t pad = end; pad < expectedOffset && pad < image.size(); ++pad) {
      EXPECT_EQ(image[pad], 0) << "padding at " << pad;
    }
  }
  EXPECT_EQ(image.size(), end);
}

TEST(SaveArchive, RoundTripThroughTheImage) {
  SaveArchive archive;
  ASSERT_TRUE(archive.StoreText("frenchQuarter_courtyard.tdf",
                                "[Objects] { crate = 1 2 3; } Version = 4;"));
  ASSERT_TRUE(archive.StoreText("saveData.tdf", "[taddo] { lives = 3; }"));
  // Sorts before the other two names, so its record is the one at offset 16 whose size is checked
  // below.
  ASSERT_TRUE(archive.StoreText("empty", ""));
  const std::vector<uint8_t> image = Image(archive);

  SaveArchive loaded;
  ASSERT_TRUE(loaded.LoadFromMemory(image.data(), image.size()));
  EXPECT_EQ(ReadValue(loaded, "FrenchQuarter_Courtyard.tdf", "Objects/crate"), "1 2 3");
  // The text says Version: keys ignore case as well as entry names.
  EXPECT_EQ(ReadValue(loaded, "frenchquarter_courtyard.tdf", "version"), "4");
  EXPECT_EQ(ReadValue(loaded, "savedata.tdf", "taddo/lives"), "3");
  // Loading and saving again must reproduce the image exactly.
  EXPECT_EQ(Image(loaded), image);

  // An empty text is one zero byte and parses to an empty section.
  EXPECT_EQ(GetU32(image, 16 + 52), 1u);
  TextData empty;
  ASSERT_TRUE(loaded.ReadTextData("empty", empty));
  EXPECT_TRUE(empty.GetValues().empty());
  EXPECT_TRUE(empty.GetChildren().empty());
}

TEST(SaveArchive, StoredTextKeepsItsComments) {
  SaveArchive archive;
  // The // sits inside the value, which would be cut to "http:" if comments were stripped on the
  // way in or out.
  ASSERT_TRUE(archive.StoreText("link", "url = http://x;"));
  ASSERT_TRUE(archive.StoreText("remark", "a = 1; // note\n"));
  EXPECT_EQ(ReadValue(archive, "link", "url"), "http://x");
  // A .tdf file would strip the comment; here it is text the parser refuses.
  EXPECT_EQ(ReadValue(archive, "remark", "a"), "<unread>");
}

TEST(SaveArchive, StoreTextRules) {
  SaveArchive archive;
  // 47 characters and a zero fill the 48-byte name field. One more is refused, and the entry
  // already stored must survive the refusal.
  const std::string longest(47, 'n');
  EXPECT_TRUE(archive.StoreText(longest, "a = 1;"));
  EXPECT_FALSE(archive.StoreText(longest + "n", "a = 2;"));
  EXPECT_EQ(ReadValue(archive, longest, "a"), "1");

  // The text ends at its first zero byte.
  ASSERT_TRUE(archive.StoreText("cut", std::string_view("a = 1;\0b = 2;", 13)));
  const std::vector<uint8_t> image = Image(archive);
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 16), "cut");
  // Of the 13 bytes passed in, "a = 1;" and its zero are kept: 6 + 1 = 7.
  EXPECT_EQ(GetU32(image, 16 + 52), 7u);
  EXPECT_EQ(ReadValue(archive, "cut", "b"), "<missing>");
}

TEST(SaveArchive, MissingEntryLeavesTheTextDataAlone) {
  SaveArchive archive;
  TextData data;
  data.AddValue("kept", "1");
  EXPECT_FALSE(archive.ReadTextData("nothing", data));
  EXPECT_EQ(data.GetString("kept", ""), "1");
}

// A valid two-entry image for the damage cases below.
struct TwoEntries {
  std::vector<uint8_t> image;
  std::vector<uint8_t> first;   // stream of "a = 1;" and its zero
  std::vector<uint8_t> second;  // stream of "b = 2;" and its zero
};

TwoEntries BuildTwoEntries() {
  TwoEntries out;
  // Length 7 takes in the literal's own terminating zero.
  out.first = Compress(std::string_view("a = 1;", 7));
  out.second = Compress(std::string_view("b = 2;", 7));
  out.image = Header(2);
  const uint32_t firstOffset = 16 + 2 * 64;
  // Rounds up as the archive does. The first stream starts at 144; if it had 14 bytes it would end
  // at 158 and the second would start at 160.
  const uint32_t secondOffset = (firstOffset + uint32_t(out.first.size()) + 3) & ~3u;
  AppendRecord(out.image, "first", uint32_t(out.first.size()), 7, firstOffset);
  AppendRecord(out.image, "second", uint32_t(out.second.size()), 7, secondOffset);
  out.image.insert(out.image.end(), out.first.begin(), out.first.end());
  // Pads with zeros up to secondOffset. The record already names that offset, so the second stream
  // must land exactly there.
  out.image.resize(secondOffset, 0);
  out.image.insert(out.image.end(), out.second.begin(), out.second.end());
  return out;
}

TEST(SaveArchive, TruncatedImagesFailAndKeepWhatWasRead) {
  const TwoEntries two = BuildTwoEntries();
  SaveArchive archive;
  ASSERT_TRUE(archive.LoadFromMemory(two.image.data(), two.image.size()));
  EXPECT_EQ(ReadValue(archive, "second", "b"), "2");

  // Covers every proper prefix, from no bytes at all, where data() may be null, up to one byte
  // short of the whole.
  for (size_t size = 0; size < two.image.size(); ++size) {
    std::vector<uint8_t> prefix(two.image.begin(), two.image.begin() + size);
    EXPECT_FALSE(archive.LoadFromMemory(prefix.data(), prefix.size())) << "size " << size;
  }
  // Cut inside the second stream: the first entry is already in.
  const size_t cut = two.image.size() - 1;
  EXPECT_FALSE(archive.LoadFromMemory(two.image.data(), cut));
  EXPECT_EQ(ReadValue(archive, "first", "a"), "1");
  // The complete load above had brought this entry in, so its absence shows that a failed load
  // does not keep the earlier contents.
  EXPECT_EQ(ReadValue(archive, "second", "b"), "<unread>");
}

struct DamageCase {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(SaveArchive, DamagedImagesFail) {
  constexpr size_t kFirst = 16;
  constexpr size_t kSecond = 16 + 64;
  // Each case breaks one field. Three records would need 208 bytes, more than this image has. The
  // second stream ends the image, so one byte more in its size runs over. Values near 4 Gi catch
  // sums done in 32 bits: offset 0xFFFFFFFF plus a size of 14 would wrap to 13 and look in range.
  const DamageCase cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'd'; }},
      {"version", [](std::vector<uint8_t>& b) { PutU32(b, 4, 2); }},
      {"more records than the file holds", [](std::vector<uint8_t>& b) { PutU32(b, 8, 3); }},
      {"count near 4 Gi", [](std::vector<uint8_t>& b) { PutU32(b, 8, 0xFFFFFFFF); }},
      {"unterminated name",
       [](std::vector<uint8_t>& b) { std::memset(&b[kSecond], 'x', 48); }},
      {"offset past the end",
       [](std::vector<uint8_t>& b) { PutU32(b, kSecond + 56, uint32_t(b.size()) + 1); }},
      {"offset near 4 GiB", [](std::vector<uint8_t>& b) { PutU32(b, kSecond + 56, 0xFFFFFFFF); }},
      {"data running past the end",
       [](std::vector<uint8_t>& b) { PutU32(b, kSecond + 48, GetU32(b, kSecond + 48) + 1); }},
      {"compressed size near 4 GiB",
       [](std::vector<uint8_t>& b) { PutU32(b, kSecond + 48, 0xFFFFFFFF); }},
      {"uncompressed size zero", [](std::vector<uint8_t>& b) { PutU32(b, kSecond + 52, 0); }},
      {"uncompressed size beyond any inflation",
       [](std::vector<uint8_t>& b) {
         // Deflate cannot expand data more than about 1032 times. A 14-byte stream would get 14449
         // here, one more than 14 * 1032.
         PutU32(b, kSecond + 52, GetU32(b, kSecond + 48) * 1032 + 1);
       }},
      {"uncompressed size near 4 GiB",
       [](std::vector<uint8_t>& b) { PutU32(b, kFirst + 52, 0xFFFFFFFF); }},
  };
  const TwoEntries two = BuildTwoEntries();
  for (const DamageCase& c : cases) {
    // A fresh copy for each case, so that damage does not add up and hide which check refused the
    // image.
    std::vector<uint8_t> image = two.image;
    c.damage(image);
    SaveArchive archive;
    EXPECT_FALSE(archive.LoadFromMemory(image.data(), image.size())) << c.what;
  }
}

TEST(SaveArchive, DuplicateNamesKeepTheLast) {
  TwoEntries two = BuildTwoEntries();
  // Seven bytes, the last being the literal's own zero, cover all of "second" and its terminator.
  std::memcpy(&two.image[16 + 64], "first\0", 7);
  SaveArchive archive;
  ASSERT_TRUE(archive.LoadFromMemory(two.image.data(), two.image.size()));
  // Key b comes from the second record, so the later one replaced the earlier, and only one is
  // written back.
  EXPECT_EQ(ReadValue(archive, "first", "b"), "2");
  EXPECT_EQ(GetU32(Image(archive), 8), 1u);
}

TEST(SaveArchive, BadStreamsFailOnReading) {
  struct StreamCase {
    const char* what;
    std::function<void(TwoEntries&)> damage;
  };
  // The first stream starts at 144, so the flipped byte is its fourth. In the other case the
  // record promises 3 bytes while the stream inflates to 7. Sizes and offsets stay plausible in
  // both, so the load succeeds and only the read can fail.
  const StreamCase cases[] = {
      {"corrupt stream", [](TwoEntries& t) { t.image[16 + 2 * 64 + 3] ^= 0xFF; }},
      {"stored size too small", [](TwoEntries& t) { PutU32(t.image, 16 + 52, 3); }},
  };
  for (const StreamCase& c : cases) {
    TwoEntries two = BuildTwoEntries();
    c.damage(two);
    SaveArchive archive;
    ASSERT_TRUE(archive.LoadFromMemory(two.image.data(), two.image.size())) << c.what;
    TextData data;
    // A value put in beforehand shows that a failed read leaves the caller's TextData as it was.
    data.AddValue("kept", "1");
    EXPECT_FALSE(archive.ReadTextData("first", data)) << c.what;
    EXPECT_EQ(data.GetString("kept", ""), "1") << c.what;
    // One bad stream must not affect its neighbour.
    EXPECT_EQ(ReadValue(archive, "second", "b"), "2") << c.what;
  }
}

TEST(SaveArchive, InflatedTextWithoutItsZeroIsTerminated) {
  const std::vector<uint8_t> stream = Compress("a = 1;");
  std::vector<uint8_t> image = Header(1);
  // Offset 80 is the header plus one record. The size 6 leaves out the zero, so the reader has to
  // terminate the text itself before parsing.
  AppendRecord(image, "bare", uint32_t(stream.size()), 6, 80);
  image.insert(image.end(), stream.begin(), stream.end());
  SaveArchive archive;
  ASSERT_TRUE(archive.LoadFromMemory(image.data(), image.size()));
  EXPECT_EQ(ReadValue(archive, "bare", "a"), "1");
}

TEST(SaveArchive, SaveLoadReadThroughAFile) {
  FileTestFolder folder;
  const std::string path = folder / "save.diary";
  SaveArchive archive;
  ASSERT_TRUE(archive.Save(path));
  // The length is given explicitly because the header contains zeros, at which a plain literal
  // would end.
  EXPECT_EQ(folder.Read("save.diary"), std::string("DEAR\1\0\0\0\0\0\0\0\0\0\0\0", 16));

  ASSERT_TRUE(archive.StoreText("levelOne_zoneA.tdf", "[Objects] { crate = 1; }"));
  ASSERT_TRUE(archive.StoreText("saveData.tdf", "[taddo] { lives = 3; }"));
  ASSERT_TRUE(archive.Save(path));

  SaveArchive loaded;
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(ReadValue(loaded, "levelone_zonea.tdf", "Objects/crate"), "1");
  EXPECT_EQ(ReadValue(loaded, "saveData.tdf", "taddo/lives"), "3");
  EXPECT_EQ(Image(loaded), Image(archive));

  // Loading replaces what was there.
  ASSERT_TRUE(loaded.StoreText("other", "x = 1;"));
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(ReadValue(loaded, "other", "x"), "<unread>");
}

TEST(SaveArchive, FailedSaveKeepsThePreviousFile) {
  FileTestFolder folder;
  const std::string path = folder / "save.diary";
  SaveArchive first;
  ASSERT_TRUE(first.StoreText("zone", "a = 1;"));
  ASSERT_TRUE(first.Save(path));
  const std::string before = folder.Read("save.diary");

  SaveArchive second;
  ASSERT_TRUE(second.StoreText("zone", "a = 2;"));
  platform::SetFileWriteFault(0);
  // The result is kept in a variable so that the fault is switched off before any check runs and
  // cannot reach later writes.
  const bool saved = second.Save(path);
  platform::SetFileWriteFault(-1);
  EXPECT_FALSE(saved);
  EXPECT_EQ(folder.Read("save.diary"), before);
  // The failed save must leave no partial or temporary file beside the old one.
  EXPECT_EQ(folder.Names(), std::set<std::string>{"save.diary"});

  SaveArchive loaded;
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(ReadValue(loaded, "zone", "a"), "1");
}

// A save's entries are a few kilobytes of text: one that inflates to far
// more, however small it is packed, is damage and is never inflated; nor is
// a file far beyond any save read whole.
TEST(SaveArchive, RefusesEntriesAndFilesBeyondAnySave) {
  // A text of `size` bytes.
  const auto textOf = [](size_t size) { return "a = 1;\nb = " + std::string(size - 13, 'x') + ";\n"; };
  // 16 MB of text in a file of some kilobytes.
  std::string text = textOf(16u << 20);
  // textOf subtracts 13 for the 11 bytes before the run of x and the 2 after it, so size must be
  // at least 13. The text has exactly 16777216 bytes and its zero is packed as one more.
  const std::vector<uint8_t> packed = Compress(std::string_view(text.c_str(), text.size() + 1));
  ASSERT_LT(packed.size(), 64u * 1024);

  std::vector<uint8_t> image = Header(1);
  // Both sizes are true and the stream is valid, so neither the bounds nor the expansion ratio
  // gives a reason to refuse it; only the limit on uncompressed size does.
  AppendRecord(image, "zone.tdf", uint32_t(packed.size()), uint32_t(text.size() + 1), 16 + 64);
  image.insert(image.end(), packed.begin(), packed.end());
  SaveArchive archive;
  ASSERT_FALSE(archive.LoadFromMemory(image.data(), image.size()));
  EXPECT_EQ(ReadValue(archive, "zone.tdf", "a"), "<unread>");
  EXPECT_FALSE(archive.StoreText("zone.tdf", text));
  // The terminating zero counts towards the limit: a text of exactly kMaxUncompressedSize bytes is
  // one over, and one byte less just fits.
  EXPECT_FALSE(archive.StoreText("zone.tdf", textOf(SaveArchive::kMaxUncompressedSize)));

  // The largest text a save may hold still goes in and reads back.
  text = textOf(SaveArchive::kMaxUncompressedSize - 1);
  ASSERT_TRUE(archive.StoreText("zone.tdf", text));
  SaveArchive reloaded;
  const std::vector<uint8_t> stored = Image(archive);
  ASSERT_TRUE(reloaded.LoadFromMemory(stored.data(), stored.size()));
  EXPECT_EQ(ReadValue(reloaded, "zone.tdf", "a"), "1");

  // A valid archive with a long tail: the size alone refuses it, unread.
  FileTestFolder folder;
  const std::string path = folder.Write("long.diary", std::string(stored.begin(), stored.end()));
  // Loads once at its proper size, so the refusal after the resize can only come from the added
  // length.
  ASSERT_TRUE(reloaded.Load(path));
  // Extends the file with zeros to one byte over the limit. The 64-bit operand keeps the sum from
  // wrapping.
  std::filesystem::resize_file(path, SaveArchive::kMaxFileSize + uint64_t(1));
  ReadErrorCount errors;
  EXPECT_FALSE(reloaded.Load(path));
  // No short read was reported, as the file is refused before its contents are read.
  EXPECT_EQ(errors.Get(), 0);
}

TEST(SaveArchive, LoadFailuresFromFiles) {
  struct Case {
    const char* what;
    std::string contents;
    int readErrors;  // short reads count one each
  };
  const TwoEntries two = BuildTwoEntries();
  std::vector<uint8_t> badMagic = two.image;
  badMagic[3] = 'X';
  // The short header is built from a plain literal and ends at its first zero, which leaves five
  // bytes. The bad magic case has its full length, so its reads succeed and only the contents are
  // refused, with no read error.
  const Case cases[] = {
      {"empty file", "", 1},
      {"short header", "DEAR\1\0\0", 1},
      {"cut in the data", std::string(two.image.begin(), two.image.end() - 2), 1},
      {"bad magic", std::string(badMagic.begin(), badMagic.end()), 0},
  };
  FileTestFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.Write("bad.diary", c.contents);
    // Created anew for each case, so its count covers this load alone.
    ReadErrorCount errors;
    SaveArchive archive;
    EXPECT_FALSE(archive.Load(path)) << c.what;
    EXPECT_EQ(errors.Get(), c.readErrors) << c.what;
  }
  SaveArchive archive;
  EXPECT_FALSE(archive.Load(folder / "missing.diary"));
}

}  // namespace
