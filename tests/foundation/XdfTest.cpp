/*
 * Checks the wrapping of text data in an XDF envelope: a 32-byte header with a flag and a
 * checksum, then the text with each byte XORed with its index modulo 256. The in-memory tests pin
 * the byte layout and the way back through UnmaskXdf. The file tests write with WriteXdfFile and
 * load through TextData, which unwraps the envelope itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "foundation/Xdf.h"
#include "platform/FileTestFolder.h"

namespace {

// A fresh folder per test, removed afterwards.
class XdfFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_ / name; }

  FileTestFolder folder_;
};

std::string XdfBytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    out += static_cast<char>(v);
  }
  return out;
}

TEST(XdfEnvelope, AbcLayout) {
  // The body masks to 61 63 61 because 0x62 ^ 1 is 0x63 and 0x63 ^ 2 is 0x61. The checksum sums
  // the plain bytes, 97 + 98 + 99, not the masked ones, and is stored low byte first.
  const std::string expected = XdfBytes({'X', 'D', 'F', ' ', 0, 0, 0, 1, 1, 0, 0, 0, 0x26, 0x01, 0, 0}) +
                               std::string(16, '\0') + XdfBytes({0x61, 0x63, 0x61});
  EXPECT_EQ(MakeXdfEnvelope("abc"), expected);  // checksum 294 = 0x126
}

TEST(XdfEnvelope, MaskWrapsEvery256Bytes) {
  const std::string text(300, 'q');
  const std::string envelope = MakeXdfEnvelope(text);
  ASSERT_EQ(envelope.size(), kXdfHeaderSize + 300);
  EXPECT_EQ(envelope[kXdfHeaderSize + 0], 'q');
  EXPECT_EQ(envelope[kXdfHeaderSize + 255], static_cast<char>('q' ^ 255));
  EXPECT_EQ(envelope[kXdfHeaderSize + 256], 'q');
  EXPECT_EQ(envelope[kXdfHeaderSize + 257], static_cast<char>('q' ^ 1));

  std::string plain;
  ASSERT_TRUE(UnmaskXdf(envelope, plain));
  EXPECT_EQ(plain, text);
}

TEST(XdfEnvelope, HighBytesRoundTrip) {
  std::string text;
  for (int i = 0; i < 512; ++i) {
    // Where char is signed these bytes are negative, so the writer and the reader must widen them
    // alike or the checksums differ.
    text += static_cast<char>(0x80 + (i % 128));
  }
  std::string plain;
  ASSERT_TRUE(UnmaskXdf(MakeXdfEnvelope(text), plain));
  EXPECT_EQ(plain, text);
}

TEST(XdfEnvelope, RecognitionNeedsMagicAndAFullHeader) {
  EXPECT_TRUE(IsXdfEnvelope(MakeXdfEnvelope("")));
  EXPECT_FALSE(IsXdfEnvelope(MakeXdfEnvelope("").substr(0, 31)));
  EXPECT_FALSE(IsXdfEnvelope("XDF!" + std::string(40, 'a')));
  std::string plain = "left over";
  EXPECT_TRUE(UnmaskXdf(MakeXdfEnvelope(""), plain));
  EXPECT_EQ(plain, "");
}

TEST_F(XdfFileTest, WrittenFileLoadsAsTextData) {
  const std::string path = PathOf("progress.tdf");
  ASSERT_TRUE(WriteXdfFile(path, "// saved\n[Level]{ chapter = 3; }"));
  EXPECT_EQ(ReadFileBytes(path), MakeXdfEnvelope("// saved\n[Level]{ chapter = 3; }"));
  auto data = TextData::CreateFromFile(path);
  ASSERT_TRUE(data->IsLoaded());
  // The lookup says level while the file says [Level], so section names match regardless of case.
  EXPECT_EQ(data->GetInt("level/chapter", 0), 3);
}

TEST_F(XdfFileTest, EmptyTextRoundTrips) {
  const std::string path = PathOf("empty.tdf");
  ASSERT_TRUE(WriteXdfFile(path, ""));
  EXPECT_EQ(ReadFileBytes(path).size(), kXdfHeaderSize);
  auto data = TextData::CreateFromFile(path);
  EXPECT_TRUE(data->IsLoaded());
  EXPECT_TRUE(data->GetValues().empty());
}

TEST_F(XdfFileTest, ChangedByteFailsOnlyWhileTheChecksumIsValid) {
  const std::string path = PathOf("progress.tdf");
  ASSERT_TRUE(WriteXdfFile(path, "a = 1;"));
  std::string bytes = ReadFileBytes(path);
  // XOR masking keeps bit positions, so flipping a bit of the masked byte flips the same bit in
  // the text. The stored checksum is then 2 too low.
  bytes[kXdfHeaderSize + 4] ^= 0x02;  // '1' becomes '3'
  WriteFileBytes(path, bytes);

  TextData data;
  EXPECT_FALSE(data.LoadFile(path));
  EXPECT_FALSE(data.IsLoaded());
  EXPECT_TRUE(data.GetValues().empty());

  // With this bit clear the checksum is not enforced, so the changed text loads, and into the same
  // object that failed before.
  bytes[8] = 0;  // flag bit 0 cleared
  WriteFileBytes(path, bytes);
  ASSERT_TRUE(data.LoadFile(path));
  EXPECT_EQ(data.GetInt("a", 0), 3);
}

TEST_F(XdfFileTest, LoadingTwiceFromOneOpenFileGivesTheSameTree) {
  const std::string path = PathOf("twice.tdf");
  ASSERT_TRUE(WriteXdfFile(path, "x = 5;"));
  File file;
  ASSERT_TRUE(file.OpenRead(path));
  TextData first;
  TextData second;
  // Nothing here rewinds the file between the loads, so LoadFromStream itself must see to it that
  // the second call can read the envelope from its start.
  EXPECT_TRUE(first.LoadFromStream(file, "one"));
  EXPECT_TRUE(second.LoadFromStream(file, "two"));
  EXPECT_EQ(first.GetInt("x", 0), 5);
  EXPECT_EQ(second.GetInt("x", 0), 5);
}

TEST_F(XdfFileTest, TextAfterAZeroByteIsIgnored) {
  const std::string path = PathOf("nul.tdf");
  // The explicit length of 15 carries the zero byte and the tail into the file; without it the
  // string would end at the zero.
  ASSERT_TRUE(WriteXdfFile(path, std::string("x = 5;\0 garbage", 15)));
  auto data = TextData::CreateFromFile(path);
  EXPECT_TRUE(data->IsLoaded());
  EXPECT_EQ(data->GetInt("x", 0), 5);
}

TEST_F(XdfFileTest, UnopenablePathWritesNothing) {
  EXPECT_FALSE(WriteXdfFile(PathOf("missing/folder/x.tdf"), "a = 1;"));
}

}  // namespace
