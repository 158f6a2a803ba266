/*
 * Fills a WorldDescription from parsed text data. ReadWorldDescription goes through the top-level
 * sections in a fixed order and stops at the first bad value; the helpers report it as a message
 * and a path of names, such as Zones, the zone's name, Quad, from which a caller can find the
 * line. Zone shapes are turned into numbers here, while materials, lights, fog and level sections
 * are carried on as text through Body, to be written into Index.tdf later. Level sections are
 * first checked against a table of numeric keys.
 */
#include "tools/worldbuild/WorldDescriptionReader.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {


// Stops at the first word that is not a number and keeps what came before, so "1 2 x 3" gives two
// numbers. Callers judge the text by the count alone.
std::vector<float> Numbers(const std::string& text) {
  std::vector<float> numbers;
  std::istringstream in(text);
  float value = 0.0f;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

// Clamps each part to 0..1 and rounds it to a byte: 1, 0.5, 0 gives 0xFFFF8000. Alpha is full, and
// shaded is turned on, so a shape given a colour here is later darkened by its facing.
void SetShadedColour(float r, float g, float b, uint32_t& colour, bool& shaded) {
  const auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  colour = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  shaded = true;
}

// Twelve numbers are the corners, a thirteenth is the material, and the next three are red, green
// and blue. The colour is taken only when all three are there, so 13 to 15 numbers leave it at the
// default.
bool ReadQuad(const std::string& text, WorldQuadDescription& quad) {
  const std::vector<float> n = Numbers(text);
  if (n.size() < 12) return false;
  for (int i = 0; i < 4; ++i) quad.corners[i] = Vector3{n[i * 3], n[i * 3 + 1], n[i * 3 + 2]};
  quad.material = n.size() > 12 ? static_cast<int32_t>(n[12]) : 0;
  if (n.size() >= 16) SetShadedColour(n[13], n[14], n[15], quad.colour, quad.shaded);
  return true;
}

bool ReadBox(const std::string& text, WorldBoxDescription& box) {
  const std::vector<float> n = Numbers(text);
  if (n.size() < 6) return false;
  box.minimum = Vector3{n[0], n[1], n[2]};
  box.maximum = Vector3{n[3], n[4], n[5]};
  box.material = n.size() > 6 ? static_cast<int32_t>(n[6]) : 0;
  if (n.size() >= 10) SetShadedColour(n[7], n[8], n[9], box.colour, box.shaded);
  return true;
}

// "0x..." hexadecimal or decimal, all of the text; false otherwise.
bool ReadFlags(const std::string& text, uint32_t& flags) {
  std::string_view digits = text;
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  const char* end = digits.data() + digits.size();
  const auto [stop, failure] = std::from_chars(digits.data(), end, flags, base);
  // The parse must reach the end, so "12 34", "0x2g" and a bare "0x" fail. A number too large for
  // 32 bits fails through the error code.
  return failure == std::errc() && stop == end && !digits.empty();
}

// A section's values and child sections as text-data text, without its own header.
std::string Body(const TextData& section, bool skipZone) {
  std::string text;
  for (const TextDataValue* value : section.GetValues()) {
    // WorldBuilder writes its own Zone line from the section's zone field, so leaving this one in
    // would put the key there twice.
    if (skipZone && value->GetName() == "Zone") continue;
    text += "\t" + value->GetName() + " = " + value->GetText() + ";\n";
  }
  for (const std::unique_ptr<TextData>& child : section.GetChildren()) child->WriteSection(text, 1);
  return text;
}

std::vector<WorldSectionDescription> Sections(const TextData* parent) {
  std::vector<WorldSectionDescription> list;
  // A missing section and an empty one both give an empty list; for lights, ReadWorldDescription
  // keeps the difference in hasLights.
  if (parent == nullptr) return list;
  for (const std::unique_ptr<TextData>& child : parent->GetChildren()) {
    WorldSectionDescription section;
    section.name = child->GetName();
    section.hasZone = child->FindValue("Zone", true) != nullptr;
    section.zone = child->GetInt("Zone", 0);
    section.body = Body(*child, true);
    list.push_back(std::move(section));
  }
  return list;
}

bool ReadZone(const TextData& section, WorldZoneDescription& zone, std::string& error,
              std::vector<std::string>& where) {
  zone.nodeName = section.GetName();
  zone.number = section.GetInt("Number", 0);
  // Surface flags hold for the quads and boxes that follow, until the next Surface.
  uint32_t surface = 1;
  for (const TextDataValue* value : section.GetValues()) {
    if (value->GetName() == "Surface") {
      if (!ReadFlags(value->GetText(), surface)) {
        where = {"Zones", zone.nodeName, "Surface"};
        return error = "bad Surface in " + zone.nodeName, false;
      }
    } else if (value->GetName() == "Quad") {
      WorldQuadDescription quad;
      if (!ReadQuad(value->GetText(), quad)) {
        where = {"Zones", zone.nodeName, "Quad"};
        return error = "bad Quad in " + zone.nodeName, false;
      }
      quad.surface = surface;
      zone.quads.push_back(quad);
    } else if (value->GetName() == "Box") {
      WorldBoxDescription box;
      if (!ReadBox(value->GetText(), box)) {
        where = {"Zones", zone.nodeName, "Box"};
        return error = "bad Box in " + zone.nodeName, false;
      }
      box.surface = surface;
      zone.boxes.push_back(box);
    } else if (value->GetName() == "Name") {
      zone.names.push_back(value->GetText());
    }
  }
  for (const std::unique_ptr<TextData>& child : section.GetChildren()) {
    if (child->GetName() != "Chunk") continue;
    std::vector<WorldQuadDescription> chunk;
    for (const TextDataValue* value : child->GetValues()) {
      WorldQuadDescription quad;
      if (value->GetName() != "Quad") continue;
      if (!ReadQuad(value->GetText(), quad)) {
        where = {"Zones", zone.nodeName, "Chunk", "Quad"};
        return error = "bad chunk Quad in " + zone.nodeName, false;
      }
      // The zone's Surface is not applied here: WorldBuilder makes no collision triangles from
      // chunk quads, so their flags are not used.
      chunk.push_back(quad);
    }
    // Added even when it holds no quads, since a chunk's position in this list becomes its number
    // in the zone's records.
    zone.chunks.push_back(std::move(chunk));
  }
  return true;
}

// The numbers a value of the level's sections must hold (-1: one integer).
struct NumberKey {
  const char* key;
  int count;
};
struct LevelSection {
  const char* name;
  bool blocks;  // one child block per thing, else plain values
  std::vector<NumberKey> keys;
};

// The order of this table is the order in which the sections reach Index.tdf, whatever their order
// in the description.
const std::vector<LevelSection>& LevelSections() {
  static const std::vector<LevelSection> sections = {
      {"Settings", false,
       {{"areafarplane", 1}, {"areafognear", 1}, {"areafogfar", 1}, {"areafogcolor", 3}, {"areataddoambient", 3}}},
      {"Locators", true, {{"Location", 3}, {"Rotation", 4}, {"I", 3}, {"J", 3}, {"K", 3}, {"Zone", -1}}},
      {"Particles", true, {{"Location", 3}, {"Rotation", 4}, {"Zone", -1}}},
      {"AmbientSounds", true,
       {{"location", 3}, {"sounddelay", 1}, {"soundvariance", 1}, {"soundrange", 1}, {"soundvolume", -1},
        {"soundinitialdelay", 1}}},
      {"Cameras", true, {{"Location", 3}, {"Rotation", 4}, {"FOV", 1}, {"Animated", -1}}},
      {"EnvMaps", true, {{"Location", 3}, {"Size", -1}}},
  };
  return sections;
}

// Here the whole text must be used up, unlike in Numbers. As an integer "5.0" fails because ".0"
// is left over; with a count of 3, both "1 2" and "1 2 3x" fail.
bool HoldsNumbers(const std::string& text, int count) {
  std::istringstream in(text);
  if (count < 0) {
    long long value = 0;
    std::string rest;
    return static_cast<bool>(in >> value) && !(in >> rest);
  }
  int read = 0;
  std::string word;
  while (in >> word) {
    const char* end = word.data() + word.size();
    float value = 0.0f;
    const auto [last, code] = std::from_chars(word.data(), end, value);
    if (code != std::errc() || last != end) return false;
    ++read;
  }
  return read == count;
}

// The values of one section (or block) checked against the section's number keys.
bool CheckValues(const TextData& values, const LevelSection& section, std::string& error,
                 std::vector<std::string>& where, std::vector<std::string> path) {
  for (const TextDataValue* value : values.GetValues()) {
    for (const NumberKey& key : section.keys) {
      // Names are matched without regard to case. A value whose name has no key passes unchecked,
      // and a key with no value is no error; only a value that is there in the wrong form is
      // reported.
      if (ToLower(value->GetName()) != ToLower(key.key) || HoldsNumbers(value->GetText(), key.count)) continue;
      path.push_back(value->GetName());
      where = path;
      // The path has three names inside a block and two in a plain section, so the block's name is
      // put in only where there is one, as in "Cameras Intro FOV = wide: expected a number".
      error = std::string(section.name) + " " + (path.size() > 2 ? path[1] + " " : std::string()) +
              value->GetName() + " = " + value->GetText() + ": expected " +
              (key.count < 0   ? std::string("an integer")
               : key.count == 1 ? std::string("a number")
                                : std::to_string(key.count) + " numbers");
      return false;
    }
  }
  return true;
}

// The whole text must be the number: "12" and "-1" pass, while "12a", " 12" and an empty text
// fail.
bool ReadNumber(const std::string& text, int32_t& number) {
  const char* end = text.data() + text.size();
  const auto [last, code] = std::from_chars(text.data(), end, number);
  return code == std::errc() && last == end;
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

// Returns false at the first problem, with description filled only as far as the reading got. Both
// error and where may be null.
bool ReadWorldDescription(const TextData& source, WorldDescription& description, std::string* error,
                          std::vector<std::string>* where) {
  description = WorldDescription{};
  std::vector<std::string> location;
  std::string problem;
  // Copies location out as it stands, so the path must be set before this is called, by the helper
  // that failed or by the caller.
  auto fail = [&](const std::string& text) {
    if (where != nullptr) *where = location;
    return Fail(error, text);
  };
  description.name = source.GetString("Name", "World");
  description.collision = source.GetBool("Collision", true);
  description.auxVertices = source.GetBool("AuxVertices", false);
  if (const TextData* materials = source.FindSection("Materials", true)) {
    for (const std::unique_ptr<TextData>& material : materials->GetChildren()) {
      int32_t number = 0;
      if (!ReadNumber(material->GetName(), number)) {
        location = {"Materials", material->GetName()};
        return fail("bad material number " + material->GetName());
      }
      description.materials[number] = Body(*material, false);
    }
  }
  if (const TextData* zones = source.FindSection("Zones", true)) {
    for (const std::unique_ptr<TextData>& section : zones->GetChildren()) {
      WorldZoneDescription zone;
      if (!ReadZone(*section, zone, problem, location)) return fail(problem);
      description.zones.push_back(std::move(zone));
    }
  }
  const TextData* lights = source.FindSection("Lights", true);
  description.hasLights = lights != nullptr;
  description.lights = Sections(lights);
  description.fog = Sections(source.FindSection("Fog", true));
  for (const LevelSection& level : LevelSections()) {
    const TextData* section = source.FindSection(level.name, true);
    if (section == nullptr) continue;
    if (level.blocks) {
      for (const std::unique_ptr<TextData>& block : section->GetChildren()) {
        if (!CheckValues(*block, level, problem, location, {level.name, block->GetName()})) return fail(problem);
      }
    } else if (!CheckValues(*section, level, problem, location, {level.name})) {
      return fail(problem);
    }
    description.levelSections.emplace_back(level.name, Body(*section, false));
  }
  // An empty section gives empty text, and WorldBuilder then writes no configuration file, just as
  // when there is no section.
  if (const TextData* config = source.FindSection("Config", true)) description.configText = Body(*config, false);
  if (const TextData* index = source.FindSection("Index", true)) {
    // Each child is written without the Index header around it, so it lands at the top level of
    // Index.tdf. Values directly under Index are not copied.
    for (const std::unique_ptr<TextData>& child : index->GetChildren()) child->WriteSection(description.extraIndexText, 0);
  }

  return true;
}
