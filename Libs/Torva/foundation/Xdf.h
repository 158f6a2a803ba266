#pragma once

// XDF: an envelope for text-data files. A 32-byte header ("XDF ", format
// word, flags, checksum, 16 reserved bytes) followed by the text with byte i
// stored as text[i] ^ (i mod 256). Flag bit 0 means the checksum (the sum of
// the plain bytes mod 2^32) is valid and checked.

#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kXdfHeaderSize = 32;

// Writes `text` in the envelope through File::OpenWrite; true when written.
bool WriteXdfFile(std::string_view path, std::string_view text);

// The envelope and masked body for `text`, as WriteXdfFile writes them.
std::string MakeXdfEnvelope(std::string_view text);

// At least a header's worth of bytes starting with "XDF ". An envelope of
// exactly 32 bytes holds the empty text.
bool IsXdfEnvelope(std::string_view content);

// Unmasks the body of an envelope into `text`. False, with `text` empty,
// when flag bit 0 is set and the checksum does not match.
bool UnmaskXdf(std::string_view content, std::string& text);
