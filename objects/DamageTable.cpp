/*
 * Builds two maps from a parsed text file, start health by type and damage records by type and
 * attack, and answers look-ups from them. A load empties both maps, then reads the level's section
 * and "global" through the same reader, the later pass overwriting the earlier. Keys are
 * lower-cased on the way in and again at each look-up, which is what makes the matching ignore
 * case.
 */
#include "objects/DamageTable.h"

#include <charconv>
#include <memory>

#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

// "%d/%d/%d": numbers the text does not supply stay 0.
void ParseBeads(std::string_view text, int32_t (&beads)[3]) {
  // Stops at the first part that does not parse and keeps what came before: "5/+2" gives 5, 2, 0,
  // and "4//7" gives 4, 0, 0.
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != '/') return;
      ++at;
    }
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over here.
    if (at != end && *at == '+') ++at;
    int32_t value = 0;
    const auto parsed = std::from_chars(at, end, value);
    if (parsed.ec != std::errc()) return;
    beads[i] = value;
    at = parsed.ptr;
  }
}

}  // namespace

void DamageTable::Load(std::string_view levelName) {
  const std::shared_ptr<const TextData> file = TextData::ReadShared(kFilePath);
  if (file == nullptr || !file->IsLoaded()) {
    Clear();
    return;
  }
  Load(*file, levelName);
}

void DamageTable::Load(const TextData& file, std::string_view levelName) {
  // A level's table never keeps another level's types.
  Clear();
  // Only a direct child: a name holding separators must not reach a nested section.
  const TextData* level = nullptr;
  const TextData* global = nullptr;
  const std::string wanted = ToLower(levelName);
  for (const std::unique_ptr<TextData>& child : file.GetChildren()) {
    const std::string name = ToLower(child->GetName());
    // The first section of a repeated name is the one used.
    if (level == nullptr && name == wanted) level = child.get();
    if (global == nullptr && name == "global") global = child.get();
  }
  // Without a level section "global" is not read either, and the table stays empty.
  if (level == nullptr) return;
  ReadSection(*level);
  if (global != nullptr) ReadSection(*global);
}

void DamageTable::ReadSection(const TextData& section) {
  for (const std::unique_ptr<TextData>& type : section.GetChildren()) {
    const std::string typeKey = ToLower(type->GetName());
    // Written whether or not the key is there, so "global" overrides with 0.
    startHealth_[typeKey] = type->GetInt("startHealth", 0);
    // Finds the map an earlier pass may have filled, so attacks that only the level lists survive
    // "global".
    AttackMap& attacks = damage_[typeKey];
    for (const std::unique_ptr<TextData>& attack : type->GetChildren()) {
      DamageRecord record;
      record.damage = attack->GetInt("damage", 0);
      record.knockbackmin = static_cast<float>(attack->GetFloat("knockbackmin", 3.0));
      record.knockbackmax = static_cast<float>(attack->GetFloat("knockbackmax", 3.0));
      ParseBeads(attack->GetString("beads", "0/0/0"), record.beads);
      record.motes = attack->GetInt("motes", 0);
      // Replaces the whole record: a "global" attack giving just its damage also puts both
      // knockbacks back to 3 and the drops to 0.
      attacks[ToLower(attack->GetName())] = record;
    }
  }
}

void DamageTable::Clear() {
  startHealth_.clear();
  damage_.clear();
}

int32_t DamageTable::GetStartHealth(std::string_view type) const {
  const auto found = startHealth_.find(ToLower(type));
  // A listed type with no "startHealth" gives 0, not 1.
  return found != startHealth_.end() ? found->second : 1;
}

DamageRecord DamageTable::GetDamageRecord(std::string_view type, std::string_view attack) const {
  DamageRecord missing;
  const auto byType = damage_.find(ToLower(type));
  if (byType == damage_.end()) return missing;
  const auto byAttack = byType->second.find(ToLower(attack));
  return byAttack != byType->second.end() ? byAttack->second : missing;
}
