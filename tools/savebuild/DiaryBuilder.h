#pragma once

// The initial save archive ("DEAR") from a description: every top-level section is one
// entry, named by the section, whose text is the section's body as text data (its values,
// then its child sections, in the order written):
//
//   [saveData.tdf]
//   {
//     [Levels] { }
//   }
//   [frenchQuarter_courtyard.tdf]        "<level>_<zone>.tdf": a zone's starting state
//   {
//     [Objects] { ... }
//     [Regions] { ... }
//     [Locators] { ... }
//   }
//
// Entry names are at most 47 characters and unique ignoring case (the archive lower-cases
// them); the description has no top-level values.

#include <cstdint>
#include <vector>

#include "tools/databuild/DataBuilder.h"

bool BuildDiary(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                DataBuildError& error);

// ".diary.tdf" -> ".diary".
void RegisterSaveBuilders(DataBuilderRegistry& registry);
