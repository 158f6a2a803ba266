#pragma once

// Per critter type, the health it starts with, and per type and attack kind,
// the damage a hit does, how far it knocks back and what the victim drops.
// Read once per level load from "game://damage.tdf", whose top sections are
// the levels plus "global"; the critter manager holds one and answers the
// look-ups through it. Names are matched without regard to case.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class TextData;

struct DamageRecord {
  int32_t damage = -1;  // -1: no record
  float knockbackmin = 0.0f;
  float knockbackmax = 0.0f;
  int32_t beads[3] = {0, 0, 0};
  int32_t motes = 0;
};

class DamageTable {
 public:
  static constexpr const char* kFilePath = "game://damage.tdf";

  // The level's section, then "global" over it (so "global" wins for a type or attack
  // both hold), in place of what was held. The table is empty when the level has no
  // section or the file is missing.
  void Load(std::string_view levelName);
  void Load(const TextData& file, std::string_view levelName);
  void Clear();

  // 1 for a type without an entry.
  int32_t GetStartHealth(std::string_view type) const;
  // The record {-1, 0, 0, 0/0/0, 0} when the type or the attack has none.
  DamageRecord GetDamageRecord(std::string_view type, std::string_view attack) const;

  bool IsEmpty() const { return startHealth_.empty() && damage_.empty(); }

 private:
  using AttackMap = std::map<std::string, DamageRecord, std::less<>>;

  void ReadSection(const TextData& section);

  std::map<std::string, int32_t, std::less<>> startHealth_;
  std::map<std::string, AttackMap, std::less<>> damage_;
};
