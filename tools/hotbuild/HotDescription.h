#pragma once

// A ".hot" bundle from a description in text data (a ".hot.tdf" file). Paths are relative
// to the folder the bundle is written to, so a bundle packs files built beside it:
//
//   Folder = ../models;              every file directly in that folder, stored under its
//                                    file name (a folder that does not exist packs nothing)
//   CompressedFolder = ../textures;  the same, each entry zlib-compressed
//   Stored = ../ui/logo.dds;         one file, stored under its file name
//   Stored = ../ui/logo.dds x.dds;   ... under another entry name
//   Compressed = ../a.tdf [name];    one file, zlib-compressed
//   Alternate = a.bin b.bin [name];  a stored entry with alternate data (b.bin)
//   [models.hot]                     a nested bundle built from the section, compressed
//   {                                unless the section says "Pack = stored;"
//     Folder = ../models;
//   }
//
// A language's variant of a bundle is simply a description of its own, named
// "<bundle>_<language>.hot.tdf". Two entries of one name in a bundle are an error: the
// lookups would only ever find the first.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"

class HotBuilder;
class TextData;

// Fills `bundle` from the description; false with the line and reason in `error`.
bool ReadHotDescription(const TextData& description, const DataBuildSource& source, HotBuilder& bundle,
                        DataBuildError& error);

// ".hot.tdf" -> ".hot".
void RegisterBundleBuilders(DataBuilderRegistry& registry);
