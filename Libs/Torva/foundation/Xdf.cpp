/*
 * Wraps text in a masked envelope with a checksum, and unwraps it again. Writing builds the whole
 * envelope in memory before the file is opened; reading checks the magic, then unmasks and sums in
 * one pass. Both directions sum the plain bytes, so the two sums can be compared.
 */
#include "foundation/Xdf.h"

#include <cstring>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/TextData.h"

namespace {

constexpr char kXdfMagic[4] = {'X', 'D', 'F', ' '};
constexpr uint32_t kFormatWord = 0x01000000;
constexpr uint32_t kChecksumValid = 1;

void PutU32(char* out, uint32_t value) { WriteU32(reinterpret_cast<uint8_t*>(out), value); }

uint32_t GetU32(std::string_view content, size_t offset) {
  return ReadU32(reinterpret_cast<const uint8_t*>(content.data() + offset));
}

}  // namespace

std::string MakeXdfEnvelope(std::string_view text) {
  // The zero fill also sets the 16 reserved header bytes, which nothing below writes.
  std::string envelope(kXdfHeaderSize + text.size(), '\0');
  uint32_t checksum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char plain = static_cast<unsigned char>(text[i]);
    checksum += plain;
    // The mask repeats every 256 bytes: 'A' (0x41) at index 1 is stored as 0x40, and at index 256
    // as itself.
    envelope[kXdfHeaderSize + i] = static_cast<char>(plain ^ (i & 0xFF));
  }
  std::memcpy(envelope.data(), kXdfMagic, sizeof kXdfMagic);
  PutU32(envelope.data() + 4, kFormatWord);
  PutU32(envelope.data() + 8, kChecksumValid);
  PutU32(envelope.data() + 12, checksum);
  return envelope;
}

bool WriteXdfFile(std::string_view path, std::string_view text) {
  const std::string envelope = MakeXdfEnvelope(text);
  File file;
  if (!file.OpenWrite(path)) {
    return false;
  }
  const bool written = WriteWholeText(file, envelope);
  // Close comes first so that it runs even after a failed write, and its own failure counts too.
  return file.Close() && written;
}

bool IsXdfEnvelope(std::string_view content) {
  return content.size() >= kXdfHeaderSize && std::memcmp(content.data(), kXdfMagic, sizeof kXdfMagic) == 0;
}

bool UnmaskXdf(std::string_view content, std::string& text) {
  // Cleared before content is read, so content must not be a view of text.
  text.clear();
  if (!IsXdfEnvelope(content)) {
    return false;
  }
  const std::string_view body = content.substr(kXdfHeaderSize);
  text.resize(body.size());
  uint32_t sum = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const unsigned char plain = static_cast<unsigned char>(body[i]) ^ static_cast<unsigned char>(i & 0xFF);
    sum += plain;
    text[i] = static_cast<char>(plain);
  }
  // With the flag bit clear the stored sum is ignored and the body is accepted as it is.
  if ((GetU32(content, 8) & kChecksumValid) != 0 && sum != GetU32(content, 12)) {
    text.clear();
    return false;
  }
  return true;
}
