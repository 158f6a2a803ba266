/*
 * Turns a world description into the world's files in memory, then into bundles and files on disk.
 * BuildFiles walks the zones in order: each quad, with boxes first broken into six, becomes four
 * vertices in one array shared by the zones, one strip record in the zone's tree and, when asked
 * for, two collision triangles. Chunk quads go to the zone's chunk container instead and only
 * widen its bounds. The Index.tdf text grows alongside. The bundle functions pack a finished
 * WorldFiles, so BuildFiles must have succeeded first; WriteArea runs the whole chain.
 */
#include "tools/worldbuild/WorldBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/LittleEndian.h"
#include "foundation/math/BoundingBox.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/worldbuild/BogBuilder.h"
#include "tools/worldbuild/FldBuilder.h"

namespace {

constexpr uint32_t kMaxVertexBytes = 0x7FFFFFFF;

void PutF32(std::vector<uint8_t>& out, float value) {
  uint8_t bytes[4];
  WriteU32(bytes, std::bit_cast<uint32_t>(value));
  out.insert(out.end(), bytes, bytes + 4);
}
void PutVector3(std::vector<uint8_t>& out, const Vector3& v) {
  PutF32(out, v.x);
  PutF32(out, v.y);
  PutF32(out, v.z);
}

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector, as from a quad whose corners fall together, gives (0, 0, 1) rather than a
// division by zero.
Vector3 Normalised(const Vector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{0.0f, 0.0f, 1.0f};
}

// One 76-byte world vertex.
void PutWorldVertex(std::vector<uint8_t>& out, const Vector3& position, const Vector3& normal,
                    const Vector3& tangent, uint32_t colour, float u, float v) {
  // Four vectors (48 bytes), the colour (4) and three coordinate pairs (24) add up to kVertexSize.
  // QuadRecord divides by that constant to number the vertices, so a change of layout here must
  // change it too.
  PutVector3(out, position);
  PutVector3(out, normal);
  PutVector3(out, tangent);
  PutVector3(out, Vector3{0.0f, 0.0f, 0.0f});  // fourth texture set
  out.insert(out.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)});  // BGRA
  for (int set = 0; set < 3; ++set) {
    PutF32(out, u);
    PutF32(out, v);
  }
}

// The colour darkened by how far the face turns from a light high in the sky.
uint32_t ShadedColour(uint32_t colour, const Vector3& normal) {
  const Vector3 sky = Normalised(Vector3{0.3f, 0.9f, 0.2f});
  const float facing = normal.x * sky.x + normal.y * sky.y + normal.z * sky.z;
  // Half brightness is the floor: a white face turned straight down gives 128 per channel, while
  // one facing straight up gets a shade of about 0.964 and gives 246.
  const float shade = 0.5f + 0.5f * std::max(0.0f, facing);
  uint32_t out = colour & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const float channel = static_cast<float>((colour >> shift) & 0xFFu) * shade;
    out |= static_cast<uint32_t>(std::min(255.0f, channel + 0.5f)) << shift;
  }
  return out;
}

// The six faces of a box as quads, each facing out.
std::vector<WorldQuadDescription> BoxFaces(const WorldBoxDescription& box) {
  // Corners 0 to 3 go round the minimum z side and 4 to 7 round the maximum z side in the same
  // order, so corner i + 4 lies straight across from corner i.
  const Vector3& a = box.minimum;
  const Vector3& b = box.maximum;
  const Vector3 c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                        {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  // Each row is ordered so that QuadRecord's cross product points out of the box. In the first row
  // the edges 0 to 3 and 0 to 1 run along +y and +x, and their product is -z. This needs minimum
  // to be no greater than maximum on each axis.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  std::vector<WorldQuadDescription> quads;
  for (const auto& face : faces) {
    WorldQuadDescription quad;
    for (int i = 0; i < 4; ++i) quad.corners[i] = c[face[i]];
    quad.material = box.material;
    quad.colour = box.colour;
    quad.shaded = box.shaded;
    quad.surface = box.surface;
    quads.push_back(quad);
  }
  return quads;
}

BoundingBox QuadBox(const WorldQuadDescription& quad) {
  Vector3 lo = quad.corners[0];
  Vector3 hi = quad.corners[0];
  for (const Vector3& p : quad.corners) {
    lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return BoundingBox{lo, hi};
}

BoundingBox Merge(const BoundingBox& a, const BoundingBox& b) {
  return BoundingBox{Vector3{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
                     Vector3{std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

// A strip record over one quad's four new world vertices.
FldBuilder::Record QuadRecord(const WorldQuadDescription& quad, std::vector<uint8_t>& vertices) {
  const Vector3 edge = Sub(quad.corners[1], quad.corners[0]);
  // Taken from corners 0, 1 and 3 alone, so the quad is expected to be flat.
  const Vector3 normal = Normalised(Cross(edge, Sub(quad.corners[3], quad.corners[0])));
  const Vector3 tangent = Normalised(edge);
  // Must be read before the four vertices go in. The array runs on through all zones, so the
  // second quad of the world starts at 304 / 76 = 4.
  const uint32_t first = static_cast<uint32_t>(vertices.size() / WorldBuilder::kVertexSize);
  const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  const uint32_t colour = quad.shaded ? ShadedColour(quad.colour, normal) : quad.colour;
  for (int i = 0; i < 4; ++i) PutWorldVertex(vertices, quad.corners[i], normal, tangent, colour, uv[i][0], uv[i][1]);
  FldBuilder::Record record =
      FldBuilder::Record::Strip(static_cast<uint32_t>(quad.material), first, 4, std::vector<uint16_t>{0, 1, 3, 2});
  const BoundingBox box = QuadBox(quad);
  record.box = box;
  record.bounds = box;
  record.lightPoint = Vector3{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                              (box.min.z + box.max.z) * 0.5f};
  return record;
}

// Puts extra ahead of body and adds a line end only where body lacks one, so the closing brace
// gets its own line. An empty body still gives a whole section, as for a present but empty
// "Lights".
std::string SectionText(const std::string& name, const std::string& body, const std::string& extra) {
  return "[" + name + "]\n{\n" + extra + body + (body.empty() || body.back() == '\n' ? "" : "\n") + "}\n";
}

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

}  // namespace

std::string WorldBuilder::ZoneBaseName(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof(name), "Zone%04i", static_cast<int>(number));
  return name;
}

// Stops at the first problem, and files then holds whatever was built up to that point, so callers
// use it only on true.
bool WorldBuilder::BuildFiles(const WorldDescription& description, WorldFiles& files, std::string* error) {
  files = WorldFiles{};
  BspBuilder collision;

  std::string index = "Version = 1;\n";
  std::string materials;
  for (const auto& [number, body] : description.materials) materials += SectionText(std::to_string(number), body, "");
  index += SectionText("Materials", materials, "");

  std::string zoneValues;
  for (const WorldZoneDescription& zone : description.zones) {
    if (zone.number < 0 || zone.number > 9999) {
      SetError(error, "zone number " + std::to_string(zone.number) + " is outside 0..9999");
      return false;
    }
    // The default key is not padded: zone 7 is "Zone7" here, while its files are named "Zone0007".
    const std::string nodeName = zone.nodeName.empty() ? "Zone" + std::to_string(zone.number) : zone.nodeName;
    zoneValues += "\t" + nodeName + " = " + std::to_string(zone.number) + ";\n";

    FldBuilder fld;
    fld.root.type = 0;
    std::vector<WorldQuadDescription> quads = zone.quads;
    for (const WorldBoxDescription& box : zone.boxes) {
      const std::vector<WorldQuadDescription> faces = BoxFaces(box);
      quads.insert(quads.end(), faces.begin(), faces.end());
    }
    // Stays unset until the first quad, so a zone with no quads, in chunks or outside them, leaves
    // the root record's boxes as they were made.
    std::optional<BoundingBox> bounds;
    for (const WorldQuadDescription& quad : quads) {
      fld.root.children.push_back(QuadRecord(quad, files.vertices));
      const BoundingBox box = QuadBox(quad);
      bounds = bounds ? Merge(*bounds, box) : box;
      if (description.collision) {
        // Both triangles keep the quad's corner order and so face the same way as it does. They
        // split it along corners 0 and 2, while the drawn strip splits it along 1 and 3; the two
        // surfaces agree only while the quad is flat.
        collision.AddTriangle(quad.corners[0], quad.corners[1], quad.corners[2], quad.surface);
        collision.AddTriangle(quad.corners[0], quad.corners[2], quad.corners[3], quad.surface);
      }
    }
    if (files.vertices.size() > kMaxVertexBytes) {
      SetError(error, "too much world geometry");
      return false;
    }

    if (!zone.chunks.empty()) {
      BogBuilder bog;
      for (size_t i = 0; i < zone.chunks.size(); ++i) {
        const std::vector<WorldQuadDescription>& chunk = zone.chunks[i];
        BogBuilder::Chunk& built = bog.AddChunk();
        for (const WorldQuadDescription& quad : chunk) {
          built.AddQuad(quad.corners, static_cast<uint32_t>(quad.material));
          const BoundingBox box = QuadBox(quad);
          bounds = bounds ? Merge(*bounds, box) : box;
        }
        // The record refers to its chunk by position, so each entry must add exactly one chunk to
        // bog, in this order, even when it has no quads.
        FldBuilder::Record record = FldBuilder::Record::Chunk(static_cast<uint32_t>(i));
        if (!chunk.empty()) {
          BoundingBox box = QuadBox(chunk.front());
          for (const WorldQuadDescription& quad : chunk) box = Merge(box, QuadBox(quad));
          record.box = box;
          record.bounds = box;
        }
        fld.root.children.push_back(std::move(record));
      }
      fld.hasChunks = true;
      files.bog[ZoneBaseName(zone.number) + ".bog"] = bog.Build();
    }

    if (bounds) {
      fld.root.box = *bounds;
      fld.root.bounds = *bounds;
    }
    for (const std::string& name : zone.names) fld.names.Add(name);
    std::vector<uint8_t> image = fld.Build();
    if (image.empty()) {
      SetError(error, "zone " + std::to_string(zone.number) + " has a record whose indices cannot be placed");
      return false;
    }
    files.fld[ZoneBaseName(zone.number) + ".fld"] = std::move(image);
  }
  index += SectionText("Zones", zoneValues, "");

  auto sections = [](const std::vector<WorldSectionDescription>& list) {
    std::string text;
    for (const WorldSectionDescription& section : list) {
      text += SectionText(section.name, section.body,
                          section.hasZone ? "\tZone = " + std::to_string(section.zone) + ";\n" : "");
    }
    return text;
  };
  if (description.hasLights) index += SectionText("Lights", sections(description.lights), "");
  if (!description.fog.empty()) index += SectionText("Fog", sections(description.fog), "");
  for (const auto& [name, body] : description.levelSections) index += SectionText(name, body, "");
  index += description.extraIndexText;
  files.indexText = index;

  // Four zero bytes per vertex: eight quads make 32 vertices, 2432 bytes, and get 128 here. The
  // count is final only after the zone loop.
  if (description.auxVertices) files.vertsAux.assign(files.vertices.size() / kVertexSize * 4, 0);
  if (description.collision) files.collision = collision.Build().Serialize();
  if (!description.configText.empty()) files.configText = "Version = 1;\n" + description.configText;
  return true;
}

HotBuilder WorldBuilder::BuildDataBundle(const WorldFiles& files) {
  HotBuilder data;
  data.AddStored("Index.tdf", std::vector<uint8_t>(files.indexText.begin(), files.indexText.end()));
  for (const auto& [name, image] : files.fld) data.AddStored(name, image);
  if (!files.collision.empty()) data.AddStored("Collision.bsp", files.collision);
  return data;
}

HotBuilder WorldBuilder::BuildGeometryBundle(const WorldFiles& files) {
  HotBuilder geometry;
  geometry.AddStored("vertices.raw", files.vertices);
  // Added even when empty, unlike the collision image, so the bundle has this entry for every
  // world.
  geometry.AddStored("VertsAux.raw", files.vertsAux);
  for (const auto& [name, image] : files.bog) geometry.AddStored(name, image);
  return geometry;
}

HotBuilder WorldBuilder::BuildWorldBundle(const WorldFiles& files) {
  HotBuilder world;
  world.AddNested("verts.hot", BuildGeometryBundle(files));
  world.AddNested("data.hot", BuildDataBundle(files));
  return world;
}

bool WorldBuilder::WriteArea(const WorldDescription& description, const std::string& levelFolder,
                             const std::string& configFolder, std::string* error) {
  WorldFiles files;
  // Nothing touches the disk until the whole world has been built, so a bad description leaves
  // earlier output as it was.
  if (!BuildFiles(description, files, error)) return false;
  std::error_code code;
  const std::filesystem::path area = std::filesystem::path(levelFolder) / ("Area_" + description.name);
  // With code passed in, a failure to make the folder is not thrown; it shows up as the failed
  // write that follows.
  std::filesystem::create_directories(area, code);
  if (!BuildWorldBundle(files).WriteFile((area / "world.hot").string())) {
    SetError(error, "cannot write " + (area / "world.hot").string());
    return false;
  }
  if (!configFolder.empty() && !files.configText.empty()) {
    std::filesystem::create_directories(configFolder, code);
    const std::filesystem::path path = std::filesystem::path(configFolder) / (description.name + ".tdf");
    std::ofstream out(path, std::ios::binary);
    out << files.configText;
    // Covers a failed open as well, since the stream is then already in a failed state. By this
    // point world.hot has been written and stays there.
    if (!out.flush()) {
      SetError(error, "cannot write " + path.string());
      return false;
    }
  }
  return true;
}
