#pragma once

// Writes a whole world from a small description: the zone ".fld" files, ".bog" chunk
// containers, "vertices.raw" and "VertsAux.raw", "Collision.bsp", "Index.tdf", the
// world's configuration file, and the area's "world.hot" bundle that holds the world's
// geometry ("verts.hot") and data ("data.hot") bundles, nested and compressed as the
// area load inflates them.
//
// World vertices are 76 bytes: position, normal, tangent (3 floats each), a fourth
// texture set (3 floats), colour (BGRA bytes), three texture coordinate pairs.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math/Vector3.h"

class HotBuilder;

// A flat quad of world geometry: corners clockwise seen from the side it faces (the
// front faces of the renderer and of the collision tree), drawn as a strip of corners
// 0, 1, 3, 2; one material number (0 = the zone's first material).
struct WorldQuadDescription {
  Vector3 corners[4];
  int32_t material = 0;
  // Prelit vertex colour (0xAARRGGBB). With shaded set, the rgb is darkened on faces turned
  // from the sky, so untextured geometry still shows its shape.
  uint32_t colour = 0xFFFFFFFF;
  bool shaded = false;
  // The collision flags of its two triangles: 1 plain ground; other bits mark a surface
  // (0x200 an edge to hang from, 0x400 a fall to doom, 0xf0000 the footstep class).
  uint32_t surface = 1;
};

// An axis-aligned box of world geometry: its six faces, facing out.
struct WorldBoxDescription {
  Vector3 minimum;
  Vector3 maximum;
  int32_t material = 0;
  uint32_t colour = 0xFFFFFFFF;  // as a quad's, for all six faces
  bool shaded = false;
  uint32_t surface = 1;  // as a quad's, for all six faces
};

struct WorldZoneDescription {
  int32_t number = 0;
  std::string nodeName;  // the key under "Zones"; "Zone<number>" when empty
  std::vector<WorldQuadDescription> quads;
  std::vector<WorldBoxDescription> boxes;
  // Chunk geometry: one ".bog" chunk per entry, each a list of quads.
  std::vector<std::vector<WorldQuadDescription>> chunks;
  // Names the zone's name table holds.
  std::vector<std::string> names;
};

// A light or fog section of "Index.tdf": its name, its zone, and the body of the
// section in text-data form (for example "Type = 1; Location = 0 1 0; GlowSize = 2;").
struct WorldSectionDescription {
  std::string name;
  int32_t zone = 0;
  bool hasZone = true;  // false: no "Zone" value is written
  std::string body;
};

struct WorldDescription {
  std::string name = "World";  // the area name, and the configuration file's name
  // "Materials" children by material number, each a material section's body.
  std::map<int32_t, std::string> materials;
  std::vector<WorldZoneDescription> zones;
  // The "Lights" section: absent when hasLights is false (the loader then makes its
  // two default lights), present and possibly empty otherwise.
  bool hasLights = true;
  std::vector<WorldSectionDescription> lights;
  std::vector<WorldSectionDescription> fog;
  // A collision tree over every quad and box of every zone, each with its surface flags.
  bool collision = true;
  bool auxVertices = false;  // "VertsAux.raw": 4 bytes per vertex when set, else empty
  // The sections the level load reads ("Settings", "Locators", "Particles", "AmbientSounds",
  // "Cameras", "EnvMaps"), each written into "Index.tdf" with this body, in this order.
  std::vector<std::pair<std::string, std::string>> levelSections;
  // Other sections appended to "Index.tdf" as they are (the level's own sections).
  std::string extraIndexText;
  // The body of the configuration file after "Version 1"; no file when empty.
  std::string configText;
};

// Everything one description writes, in memory.
struct WorldFiles {
  std::string indexText;
  std::string configText;  // empty: none
  std::vector<uint8_t> vertices;
  std::vector<uint8_t> vertsAux;
  std::vector<uint8_t> collision;  // empty: none
  std::map<std::string, std::vector<uint8_t>> fld;  // "Zone0001.fld" -> image
  std::map<std::string, std::vector<uint8_t>> bog;  // "Zone0001.bog" -> image
};

class WorldBuilder {
 public:
  static constexpr uint32_t kVertexSize = 76;

  // The world's files; false (with the reason in error) when the description is not
  // one a world can hold (a zone number outside 0..9999, too much geometry).
  static bool BuildFiles(const WorldDescription& description, WorldFiles& files, std::string* error = nullptr);

  // The two inner bundles and the area's "world.hot".
  static HotBuilder BuildDataBundle(const WorldFiles& files);
  static HotBuilder BuildGeometryBundle(const WorldFiles& files);
  static HotBuilder BuildWorldBundle(const WorldFiles& files);

  // The base file name of a zone: "Zone" and at least four digits.
  static std::string ZoneBaseName(int32_t number);

  // Writes <levelFolder>/Area_<name>/world.hot and, when there is a configuration,
  // <configFolder>/<name>.tdf (configFolder empty: not written). Real paths.
  static bool WriteArea(const WorldDescription& description, const std::string& levelFolder,
                        const std::string& configFolder, std::string* error = nullptr);
};
