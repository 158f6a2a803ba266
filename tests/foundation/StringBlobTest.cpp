/*
 * Builds string-blob images by hand and checks that StringBlob and ReadSizedChunk read the good
 * ones and refuse the damaged ones. BuildBlob uses Bytes to lay out a header, a string table and
 * up to three extra chunks, and can report in a BlobLayout where each part landed. The damage
 * tests copy a good image, change the copy, often at those offsets, and expect null from the load.
 * Tests that go through a file also count the read errors that were reported.
 */
#include "foundation/StringBlob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "platform/FileTestFolder.h"
#include "ReadErrorCount.h"

namespace {

// The text is given without its terminator, which BuildBlob adds. BuildBlob writes the strings in
// the order given and the loader refuses ids out of order, so a list must have rising ids to load.
struct BlobString {
  uint16_t id;
  std::u16string text;
};

// Little-endian writer for hand-made blob images.
struct Bytes {
  std::vector<uint8_t> data;

  size_t Size() const { return data.size(); }
  // Keeps only the low 16 bits of the argument: 0x1234 becomes the bytes 34 12. U32 relies on this
  // to write a value as two halves, low half first.
  void U16(uint32_t value) {
    data.push_back(uint8_t(value));
    data.push_back(uint8_t(value >> 8));
  }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  // Overwrites four bytes that must already exist; it never grows the data. It serves to fill in
  // offsets and sizes known only later, and to damage finished images.
  void PutU32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      data[at + i] = uint8_t(value >> (8 * i));
    }
  }
  uint32_t GetU32(size_t at) const {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
  }
};

// Where the parts of a blob built by BuildBlob sit.
struct BlobLayout {
  size_t table = 0;        // string-table chunk
  size_t items = 0;        // first item
  size_t text = 0;         // first text byte
  size_t extras[3] = {};   // extra chunks, 0 when absent
};

// Header (d = 4 plus `spareWords`), the string table, then the extra chunks
// whose record counts are given (-1 leaves that chunk out).
std::vector<uint8_t> BuildBlob(const std::vector<BlobString>& strings,
                               const int (&extraRecords)[3] = {-1, -1, -1},
                               uint32_t spareWords = 0, BlobLayout* layout = nullptr) {
  BlobLayout where;
  Bytes out;
  out.data = {'L', 'S', 'B', 'L'};
  out.U32(0);  // table offset, set below
  // Counts the header words that follow this one. With 4 the table starts at byte 12 + 4 * 4 = 28,
  // and with three spare words at byte 40.
  out.U32(4 + spareWords);
  out.U32(0xDEADBEEF);
  // These three words, at bytes 16, 20 and 24, are the offsets of the extra chunks. A chunk that
  // is left out keeps 0.
  out.U32(0);
  out.U32(0);
  out.U32(0);
  for (uint32_t i = 0; i < spareWords; ++i) {
    out.U32(0x55555555);
  }

  where.table = out.Size();
  out.PutU32(4, uint32_t(where.table));
  out.U32(0);  // chunk size, set below
  out.U32(uint32_t(strings.size()));
  std::u16string text;
  where.items = out.Size();
  for (const BlobString& s : strings) {
    out.U16(s.id);
    // The offset counts 16-bit units from the start of the text, not bytes. In kStrings "zero" is
    // at 0 and the next string at 5, after four letters and the terminator.
    out.U32(uint32_t(text.size()));
    text += s.text;
    text += u'\0';
  }
  // A closing item follows the counted ones, and its offset is the total length of the text. Its
  // id cannot mark the end of the list, because a real string may have id 0xFFFF too, as in
  // kStrings.
  out.U16(0xFFFF);
  out.U32(uint32_t(text.size()));
  where.text = out.Size();
  for (char16_t unit : text) {
    out.U16(unit);
  }
  // The size covers the chunk's own 8-byte header. For the single string "a" it is 8 + 6 + 6 + 4 =
  // 24: header, one item, closing item and two text units.
  out.PutU32(where.table, uint32_t(out.Size() - where.table));

  for (int chunk = 0; chunk < 3; ++chunk) {
    if (extraRecords[chunk] < 0) {
      continue;
    }
    where.extras[chunk] = out.Size();
    // Spare words come after these slots, so the slots stay in place however many there are.
    out.PutU32(16 + 4 * chunk, uint32_t(out.Size()));
    // 8 bytes of header, 8 per record and 3 loose bytes at the end: two records give 27.
    out.U32(8 + 8 * uint32_t(extraRecords[chunk]) + 3);
    out.U32(uint32_t(extraRecords[chunk]));
    for (int record = 0; record < extraRecords[chunk]; ++record) {
      out.U32(uint32_t(record));
      out.U32(0xABCD);
    }
    // The odd length makes a chunk that follows the first one start at an odd offset.
    out.data.insert(out.data.end(), {1, 2, 3});
  }
  if (layout != nullptr) {
    *layout = where;
  }
  return out.data;
}

struct BlobDeleter {
  // Loaded blobs are released through StringBlob::Free, not delete. A unique_ptr does not call its
  // deleter for null, so a refused load needs no special care.
  void operator()(StringBlob* blob) const { StringBlob::Free(blob); }
};
using BlobPtr = std::unique_ptr<StringBlob, BlobDeleter>;

// Callers pass a temporary image and read the blob after it is gone, so these tests count on the
// blob not pointing into the image.
BlobPtr LoadImage(const std::vector<uint8_t>& image) {
  return BlobPtr(StringBlob::LoadFromMemory(image.data(), image.size()));
}

// Ids rise, as the loader demands, and cover both ends of the 16-bit range and both sides of the
// signed limit. An id read as signed would make 0x8000 negative and upset a search. One text is
// empty and one holds a surrogate pair.
const std::vector<BlobString> kStrings = {
    {0, u"zero"},
    {7, u"Caf\u00e9"},
    {9, u""},
    {0x7FFF, u"signed max"},
    {0x8000, u"\xD83D\xDE00 past signed"},
    {0xFFFF, u"last"},
};

TEST(StringBlob, FindsEveryStoredIdAndNothingElse) {
  BlobPtr blob = LoadImage(BuildBlob(kStrings, {2, 0, 1}, 3));
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(StringBlob::GetCount(blob.get()), int(kStrings.size()));
  for (size_t i = 0; i < kStrings.size(); ++i) {
    EXPECT_EQ(StringBlob::GetIdByIndex(blob.get(), int(i)), kStrings[i].id);
    std::u16string_view text = StringBlob::GetString(blob.get(), kStrings[i].id);
    EXPECT_EQ(text, kStrings[i].text) << "id " << kStrings[i].id;
    // Reads one unit past the view, which is valid because the stored text keeps its terminator.
    EXPECT_EQ(text.data()[text.size()], u'\0');
  }
  // Ids between stored ones, either side of the signed boundary.
  for (uint16_t gap : {1, 8, 10, 0x7FFE, 0x8001, 0xFFFE}) {
    std::u16string_view text = StringBlob::GetString(blob.get(), gap);
    EXPECT_TRUE(text.empty()) << "id " << gap;
    ASSERT_NE(text.data(), nullptr);
    // An id that is not stored still gives a pointer to a terminated empty text, so the result can
    // be used as a plain string.
    EXPECT_EQ(text.data()[0], u'\0');
  }
  EXPECT_EQ(StringBlob::GetIdByIndex(blob.get(), int(kStrings.size())), -1);
  EXPECT_EQ(StringBlob::GetIdByIndex(blob.get(), -1), -1);
}

// The table holds only the closing item. Looking up 0xFFFF, the id of that item, must still find
// nothing.
TEST(StringBlob, EmptyTableLoads) {
  BlobPtr blob = LoadImage(BuildBlob({}));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(StringBlob::GetCount(blob.get()), 0);
  EXPECT_EQ(StringBlob::GetIdByIndex(blob.get(), 0), -1);
  for (uint16_t id : {0, 1, 0xFFFF}) {
    EXPECT_TRUE(StringBlob::GetString(blob.get(), id).empty());
  }
}

TEST(StringBlob, NullBlobIsAcceptedEverywhere) {
  EXPECT_TRUE(StringBlob::GetString(nullptr, 0).empty());
  EXPECT_EQ(StringBlob::GetString(nullptr, 0).data()[0], u'\0');
  // -1 tells a null blob from an empty one, whose count is 0.
  EXPECT_EQ(StringBlob::GetCount(nullptr), -1);
  EXPECT_EQ(StringBlob::GetIdByIndex(nullptr, 0), -1);
  StringBlob::Free(nullptr);
}

TEST(StringBlob, TextAtAnOddAddressIsReadAligned) {
  // One item puts the text at an even file offset; start the image at an odd
  // address so every unit in memory is misaligned.
  std::vector<uint8_t> image = BuildBlob({{3, u"odd"}});
  // The text sits at byte 28 + 8 + 6 + 6 = 48 of the image, so moving the image by one byte puts
  // each unit at an odd address.
  std::vector<uint8_t> shifted(image.size() + 1);
  std::copy(image.begin(), image.end(), shifted.begin() + 1);
  BlobPtr blob(StringBlob::LoadFromMemory(shifted.data() + 1, image.size()));
  ASSERT_NE(blob, nullptr);
  std::u16string_view text = StringBlob::GetString(blob.get(), 3);
  EXPECT_EQ(text, u"odd");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text.data()) % alignof(char16_t), 0u);
}

// The last extra chunk ends exactly at the end of the image, so even the loss of its final loose
// byte must be noticed.
TEST(StringBlob, EveryTruncationFails) {
  const std::vector<uint8_t> image = BuildBlob(kStrings, {1, 2, 0});
  ASSERT_NE(LoadImage(image).get(), nullptr);
  for (size_t size = 0; size < image.size(); ++size) {
    std::vector<uint8_t> prefix(image.begin(), image.begin() + size);
    EXPECT_EQ(LoadImage(prefix).get(), nullptr) << "size " << size;
  }
}

struct BlobDamageCase {
  const char* what;
  std::function<void(Bytes&, const BlobLayout&)> damage;
};

TEST(StringBlob, DamagedBlobsAreRejected) {
  // Bytes 4, 8 and 16 to 24 are header words, at.table is the chunk size, at.table + 4 the item
  // count and at.items + 2 the first item's text offset. Values near 4 GiB test for sums that
  // wrap: in 32 bits 0xFFFFFFFC + 8 is 4, which would pass a simple bounds check.
  const BlobDamageCase cases[] = {
      {"magic", [](Bytes& b, const BlobLayout&) { b.data[3] = 'X'; }},
      {"table offset past the end",
       [](Bytes& b, const BlobLayout&) { b.PutU32(4, uint32_t(b.Size())); }},
      {"table offset near 4 GiB", [](Bytes& b, const BlobLayout&) { b.PutU32(4, 0xFFFFFFFC); }},
      {"chunk size below its header",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table, 7); }},
      {"chunk size zero", [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table, 0); }},
      {"chunk size past the end",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table, 0xFFFFFFF0); }},
      {"item count past the chunk",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table + 4, 1000); }},
      {"item count overflowing",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table + 4, 0xFFFFFFFF); }},
      {"item offset past the text",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.items + 6 + 2, 5000); }},
      {"item offset near 4 GiB",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.items + 2, 0xFFFFFFFF); }},
      {"last string unterminated",
       [](Bytes& b, const BlobLayout& at) {
         // Overwrite the zero units at the end of the text.
         size_t end = at.table + b.GetU32(at.table);
         // Steps by whole units over all of the text, so the terminators between the strings are
         // replaced as well as the last one.
         for (size_t i = at.text; i < end; i += 2) {
           // Both bytes must be zero, because a plain letter such as 'z' also has a zero high
           // byte.
           if (b.data[i] == 0 && b.data[i + 1] == 0) {
             b.data[i] = 'x';
           }
         }
       }},
      {"ids out of order",
       [](Bytes& b, const BlobLayout& at) {
         // Items are 6 bytes long, so this is the low byte of the second id. Its high byte is
         // already 0, which turns 7 into 0.
         b.data[at.items + 6] = 0;  // second id becomes 0, equal to the first
       }},
      {"header words below four", [](Bytes& b, const BlobLayout&) { b.PutU32(8, 3); }},
      {"header words zero", [](Bytes& b, const BlobLayout&) { b.PutU32(8, 0); }},
      {"header words past the end",
       [](Bytes& b, const BlobLayout&) { b.PutU32(8, uint32_t(b.Size() / 4)); }},
      {"header words near 4 GiB", [](Bytes& b, const BlobLayout&) { b.PutU32(8, 0xFFFFFFFF); }},
      {"first extra chunk past the end",
       [](Bytes& b, const BlobLayout&) { b.PutU32(16, uint32_t(b.Size())); }},
      {"second extra chunk past the end",
       [](Bytes& b, const BlobLayout&) { b.PutU32(20, uint32_t(b.Size()) + 100); }},
      {"third extra chunk running past the end",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.extras[2], b.GetU32(at.extras[2]) + 1); }},
      {"extra records past their chunk",
       [](Bytes& b, const BlobLayout& at) { b.PutU32(at.extras[0] + 4, 3); }},
  };
  BlobLayout layout;
  const std::vector<uint8_t> image = BuildBlob(kStrings, {2, 0, 1}, 0, &layout);
  // The untouched image must load, or the refusals below would prove nothing about the damage.
  ASSERT_NE(LoadImage(image).get(), nullptr);
  for (const BlobDamageCase& c : cases) {
    // Each case damages its own copy, so the changes do not add up.
    Bytes bytes{image};
    c.damage(bytes, layout);
    EXPECT_EQ(LoadImage(bytes.data).get(), nullptr) << c.what;
  }
}

TEST(StringBlob, ReadSizedChunkKeepsHeaderAndBody) {
  BlobLayout layout;
  const std::vector<uint8_t> image = BuildBlob({{1, u"a"}}, {2, -1, -1}, 0, &layout);
  std::unique_ptr<SizedChunk> chunk =
      ReadSizedChunk(image.data(), image.size(), uint32_t(layout.extras[0]));
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->size, 8u + 16u + 3u);
  EXPECT_EQ(chunk->count, 2u);
  // The bytes include the chunk's 8-byte header. As the only extra chunk it runs to the end of the
  // image.
  EXPECT_EQ(chunk->bytes, std::vector<uint8_t>(image.begin() + layout.extras[0], image.end()));
  // Only 4 bytes are left there, fewer than a chunk header needs.
  EXPECT_EQ(ReadSizedChunk(image.data(), image.size(), uint32_t(image.size() - 4)), nullptr);
}

TEST(StringBlob, LoadsFromAFile) {
  FileTestFolder folder;
  const std::vector<uint8_t> image = BuildBlob(kStrings, {1, 1, 0});
  const std::string path = folder.Write("strings.blob", std::string(image.begin(), image.end()));
  ReadErrorCount errors;
  BlobPtr blob(StringBlob::Load(path));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(StringBlob::GetCount(blob.get()), int(kStrings.size()));
  EXPECT_EQ(StringBlob::GetString(blob.get(), 0xFFFF), u"last");
  EXPECT_EQ(errors.Get(), 0);
  // Tried after the error count was compared, so this test does not settle whether a missing file
  // adds to it.
  EXPECT_EQ(StringBlob::Load(folder / "missing.blob"), nullptr);
}

// The count separates two kinds of failure: running out of file counts as one read error, while
// content that was read but is wrong counts none.
TEST(StringBlob, FileLoadFailuresCountShortReads) {
  struct Case {
    const char* what;
    std::function<void(Bytes&, const BlobLayout&)> damage;
    int readErrors;
  };
  const Case cases[] = {
      {"empty file", [](Bytes& b, const BlobLayout&) { b.data.clear(); }, 1},
      {"short header", [](Bytes& b, const BlobLayout&) { b.data.resize(10); }, 1},
      {"second extra chunk past the end",
       [](Bytes& b, const BlobLayout&) { b.PutU32(20, uint32_t(b.Size()) + 8); }, 1},
      {"table chunk below its header", [](Bytes& b, const BlobLayout& at) { b.PutU32(at.table, 4); },
       0},
      {"bad magic", [](Bytes& b, const BlobLayout&) { b.data[0] = 'X'; }, 0},
  };
  BlobLayout layout;
  const std::vector<uint8_t> image = BuildBlob(kStrings, {1, 1, -1}, 0, &layout);
  FileTestFolder folder;
  for (const Case& c : cases) {
    Bytes bytes{image};
    c.damage(bytes, layout);
    const std::string path =
        folder.Write("bad.blob", std::string(bytes.data.begin(), bytes.data.end()));
    // A new counter for each case, so the numbers are not cumulative as they are in the next test.
    ReadErrorCount errors;
    EXPECT_EQ(StringBlob::Load(path), nullptr) << c.what;
    EXPECT_EQ(errors.Get(), c.readErrors) << c.what;
  }
}

TEST(StringBlob, ReadSizedChunkFromAFile) {
  FileTestFolder folder;
  BlobLayout layout;
  const std::vector<uint8_t> image = BuildBlob({{1, u"a"}}, {2, -1, -1}, 0, &layout);
  const std::string path = folder.Write("chunks.blob", std::string(image.begin(), image.end()));
  File file;
  ASSERT_TRUE(file.OpenRead(path));
  std::unique_ptr<SizedChunk> chunk = ReadSizedChunk(file, uint32_t(layout.extras[0]));
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->count, 2u);
  EXPECT_EQ(chunk->bytes, std::vector<uint8_t>(image.begin() + layout.extras[0], image.end()));

  ReadErrorCount errors;
  // The first read has 4 bytes left for an 8-byte header and the second starts beyond the end.
  // Each adds one to the same counter.
  EXPECT_EQ(ReadSizedChunk(file, uint32_t(image.size() - 4)), nullptr);
  EXPECT_EQ(ReadSizedChunk(file, uint32_t(image.size() + 100)), nullptr);
  EXPECT_EQ(errors.Get(), 2);
  // A size claiming more than the file holds is refused before allocating.
  Bytes grown{image};
  grown.PutU32(layout.table, 0x7FFFFFF0);
  const std::string bad = folder.Write("huge.blob", std::string(grown.data.begin(), grown.data.end()));
  ASSERT_TRUE(file.OpenRead(bad));
  EXPECT_EQ(ReadSizedChunk(file, uint32_t(layout.table)), nullptr);
  // A running total: the two failed reads above plus the refused size.
  EXPECT_EQ(errors.Get(), 3);
}

}  // namespace
