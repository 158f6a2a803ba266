#pragma once

// String blobs ("LSBL") from string tables, text data in UTF-8:
//
//   Table = ../../TaddoStrings.tdf;    the key table the game reads: its section "strings"
//                                      gives each key its string id (relative to this file)
//   [strings]
//   {
//     key_esc = Esc;
//     HINT_JUMP = Press [A] to jump.\nHold it to jump higher.;
//   }
//
// Each text becomes UTF-16; "\n" in a text is a line feed and "\u010A" one UTF-16 unit (the
// fonts' pad and mouse glyphs); every other backslash stays, so the fonts' inline scales
// such as "\1.5" pass through. A table key may have no text in a
// language; a text whose key the table lacks is an error. One description per language and
// blob: strings/<lang>/taddostrings.strings.tdf builds strings/<lang>/taddostrings.blob.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/databuild/DataBuilder.h"

using StringBlobTexts = std::vector<std::pair<std::uint16_t, std::u16string>>;

// An "LSBL" image with no extra chunks; the texts must be sorted by id.
std::vector<std::uint8_t> BuildStringBlobImage(const StringBlobTexts& texts);

bool BuildStringBlob(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                     DataBuildError& error);

// ".strings.tdf" -> ".blob".
void RegisterStringBuilders(DataBuilderRegistry& registry);
