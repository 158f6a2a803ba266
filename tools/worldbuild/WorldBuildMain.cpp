// torva_worldbuild <description.tdf> <output folder>
//
// Writes <output folder>/Area_<Name>/world.hot (the area's world bundle) and, when the
// description has a [Config] section, <output folder>/<Name>.tdf (the world's
// configuration). The description is text data:
//
//   Name = Bayou;                  the area name (default "World")
//   Collision = 1;                 a collision tree over all geometry (default 1)
//   AuxVertices = 0;               a "VertsAux.raw" of 4 bytes per vertex (default 0)
//   [Materials] { [5] { ... } }    material sections by number, copied into Index.tdf
//   [Zones]
//   {
//     [Hall]                       the zone's node name
//     {
//       Number = 1;
//       Quad = x y z  x y z  x y z  x y z  material [r g b];   corners clockwise seen from
//                                  the front; r g b (0..1) gives a prelit colour, shaded by facing
//       Box = minx miny minz  maxx maxy maxz  material [r g b];
//       Name = some_texture;       an entry of the zone's name table (repeatable)
//       [Chunk] { Quad = ...; }    one ".bog" chunk per [Chunk] section
//     }
//   }
//   [Lights] { [Lamp] { Zone = 1; Type = 1; ... } }   copied into Index.tdf; without
//                                  this section the world gets the default lights
//   [Fog] { [Mist] { Zone = 1; ... } }                copied into Index.tdf
//   [Config] { [Fog] { ... } [Water] { ... } }        the configuration file's body
//   [Index] { ... }                the level's own Index.tdf sections, copied as they are

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "tools/worldbuild/WorldBuilder.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: torva_worldbuild <description.tdf> <output folder>\n");
    return 2;
  }
  TextData source;
  if (!source.LoadFile(argv[1])) {
    std::fprintf(stderr, "torva_worldbuild: cannot read %s\n", argv[1]);
    return 1;
  }

  WorldDescription description;
  description.name = source.GetString("Name", "World");
  description.collision = source.GetBool("Collision", true);
  description.auxVertices = source.GetBool("AuxVertices", false);
  if (const TextData* materials = source.FindSection("Materials", true)) {
    for (const std::unique_ptr<TextData>& material : materials->GetChildren()) {
      description.materials[std::stoi(material->GetName())] = Body(*material, false);
    }
  }
  std::string error;
  if (const TextData* zones = source.FindSection("Zones", true)) {
    for (const std::unique_ptr<TextData>& section : zones->GetChildren()) {
      WorldZoneDescription zone;
      if (!ReadZone(*section, zone, error)) {
        std::fprintf(stderr, "torva_worldbuild: %s\n", error.c_str());
        return 1;
      }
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

  if (!WorldBuilder::WriteArea(description, argv[2], argv[2], &error)) {
    std::fprintf(stderr, "torva_worldbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
