/*
 * Packs each top-level section of a description into one text entry of a save archive and writes
 * the archive to memory. Section names are checked for length and duplicates before their bodies
 * are built and stored. The first failure stops the build, and the archive is serialised only
 * after every entry has gone in.
 */
#include "tools/savebuild/DiaryBuilder.h"

#include <set>
#include <string>

#include "foundation/SaveArchive.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {

bool Fail(DataBuildError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

}  // namespace

bool BuildDiary(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                DataBuildError& error) {
  const std::string& text = source.text;
  if (!description.GetValues().empty()) {
    const std::string& key = description.GetValues().front()->GetName();
    return Fail(error, FindKeyLine(text, key), "a diary holds sections only, not " + key);
  }
  SaveArchive archive;
  std::set<std::string> names;
  int line = 1;
  for (const auto& entry : description.GetChildren()) {
    const std::string& name = entry->GetName();
    line = FindKeyLine(text, name, line);
    if (name.size() > SaveArchive::kMaxNameLength) {
      return Fail(error, line, name + " is longer than " + std::to_string(SaveArchive::kMaxNameLength) + " characters");
    }
    // The lower-cased name serves only this check; the entry is stored under its name as written.
    if (!names.insert(ToLower(name)).second) return Fail(error, line, "a second entry " + name);
    std::string body;
    // A value Count with the text 3 becomes the line "Count=3;".
    for (const TextDataValue* value : entry->GetValues()) body += value->GetName() + "=" + value->GetText() + ";\n";
    for (const auto& child : entry->GetChildren()) {
      if (!child->WriteSection(body, 0)) return Fail(error, line, name + " cannot be written as text data");
    }
    if (!archive.StoreText(name, body)) return Fail(error, line, name + " cannot be stored");
    ++line;
  }
  if (!archive.SaveToMemory(out)) return Fail(error, 0, "the archive cannot be written");
  return true;
}

void RegisterSaveBuilders(DataBuilderRegistry& registry) { registry.Add({".diary.tdf", ".diary", &BuildDiary}); }
