#include "tools/worldbuild/WorldDescriptionReader.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"

namespace {


std::vector<float> Numbers(const std::string& text) {
  std::vector<float> numbers;
  std::istringstream in(text);
  float value = 0.0f;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

void SetShadedColour(float r, float g, float b, uint32_t& colour, bool& shaded) {
  const auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  colour = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  shaded = true;
}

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

// A section's values and child sections as text-data text, without its own header.
std::string Body(const TextData& section, bool skipZone) {
  std::string text;
  for (const TextDataValue* value : section.GetValues()) {
    if (skipZone && value->GetName() == "Zone") continue;
    text += "\t" + value->GetName() + " = " + value->GetText() + ";\n";
  }
  for (const std::unique_ptr<TextData>& child : section.GetChildren()) child->WriteSection(text, 1);
  return text;
}

std::vector<WorldSectionDescription> Sections(const TextData* parent) {
  std::vector<WorldSectionDescription> list;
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

bool ReadZone(const TextData& section, WorldZoneDescription& zone, std::string& error) {
  zone.nodeName = section.GetName();
  zone.number = section.GetInt("Number", 0);
  for (const TextDataValue* value : section.GetValues()) {
    if (value->GetName() == "Quad") {
      WorldQuadDescription quad;
      if (!ReadQuad(value->GetText(), quad)) return error = "bad Quad in " + zone.nodeName, false;
      zone.quads.push_back(quad);
    } else if (value->GetName() == "Box") {
      WorldBoxDescription box;
      if (!ReadBox(value->GetText(), box)) return error = "bad Box in " + zone.nodeName, false;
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
      if (!ReadQuad(value->GetText(), quad)) return error = "bad chunk Quad in " + zone.nodeName, false;
      chunk.push_back(quad);
    }
    zone.chunks.push_back(std::move(chunk));
  }
  return true;
}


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

bool ReadWorldDescription(const TextData& source, WorldDescription& description, std::string* error) {
  description = WorldDescription{};
  description.name = source.GetString("Name", "World");
  description.collision = source.GetBool("Collision", true);
  description.auxVertices = source.GetBool("AuxVertices", false);
  if (const TextData* materials = source.FindSection("Materials", true)) {
    for (const std::unique_ptr<TextData>& material : materials->GetChildren()) {
      int32_t number = 0;
      if (!ReadNumber(material->GetName(), number)) return Fail(error, "bad material number " + material->GetName());
      description.materials[number] = Body(*material, false);
    }
  }
  if (const TextData* zones = source.FindSection("Zones", true)) {
    for (const std::unique_ptr<TextData>& section : zones->GetChildren()) {
      WorldZoneDescription zone;
      std::string problem;
      if (!ReadZone(*section, zone, problem)) return Fail(error, problem);
      description.zones.push_back(std::move(zone));
    }
  }
  const TextData* lights = source.FindSection("Lights", true);
  description.hasLights = lights != nullptr;
  description.lights = Sections(lights);
  description.fog = Sections(source.FindSection("Fog", true));
  if (const TextData* config = source.FindSection("Config", true)) description.configText = Body(*config, false);
  if (const TextData* index = source.FindSection("Index", true)) {
    for (const std::unique_ptr<TextData>& child : index->GetChildren()) child->WriteSection(description.extraIndexText, 0);
  }

  return true;
}
