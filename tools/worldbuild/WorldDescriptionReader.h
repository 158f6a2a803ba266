#pragma once

// A world description in text data, as torva_worldbuild reads it:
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
//       Surface = 0x201;           the collision flags of the quads and boxes that follow
//                                  (default 1); 0 leaves them out of collision
//       Name = some_texture;       an entry of the zone's name table (repeatable)
//       [Chunk] { Quad = ...; }    one ".bog" chunk per [Chunk] section
//     }
//   }
//   [Lights] { [Lamp] { Zone = 1; Type = 1; ... } }   copied into Index.tdf; without
//                                  this section the world gets the default lights
//   [Fog] { [Mist] { Zone = 1; ... } }                copied into Index.tdf
//   [Config] { [Fog] { ... } [Water] { ... } }        the configuration file's body
//   [Index] { ... }                the level's own Index.tdf sections, copied as they are
//
// The sections the level load reads are copied into Index.tdf too, their numbers checked:
//   [Settings] { areafarplane = 3000; areafognear = 800; areafogfar = 2500;
//                areafogcolor = 90 100 120; sky = sky_bayou; areataddoambient = 60 60 70; }
//   [Locators] { [locator_areaload] { Location = x y z; Rotation = x y z w; I = ..; J = ..;
//                K = ..; Zone = 1; ... } }
//   [Particles] { [dust.fly] { instancename = ..; Zone = 1; autostart = 1; Location = ..;
//                 Rotation = ..; } }
//   [AmbientSounds] { [birds.wav] { location = ..; sound3d = 1; soundrange = 900; ... } }
//   [Cameras] { [flyCam] { Location = ..; Rotation = ..; FOV = 1.1; Animated = 1; } }
//   [EnvMaps] { [pond] { Location = ..; Size = 64; } }

#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"
#include "tools/worldbuild/WorldBuilder.h"

class TextData;

// Fills the description from the text data; false (with the reason) on a malformed value.
// `where` then names the section path and key of the value, for finding its line.
bool ReadWorldDescription(const TextData& source, WorldDescription& description, std::string* error = nullptr,
                          std::vector<std::string>* where = nullptr);

// ".world.tdf" -> "<name>/world.hot": "Area_<zone>.world.tdf" builds the area bundle
// "Area_<zone>/world.hot" the area load reads. The zone's configuration is a plain text
// file of its own ("<zone>.tdf" at the top of the data), so [Config] is refused there.
void RegisterWorldBuilders(DataBuilderRegistry& registry);
