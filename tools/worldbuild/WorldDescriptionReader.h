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
//       Name = some_texture;       an entry of the zone's name table (repeatable)
//       [Chunk] { Quad = ...; }    one ".bog" chunk per [Chunk] section
//     }
//   }
//   [Lights] { [Lamp] { Zone = 1; Type = 1; ... } }   copied into Index.tdf; without
//                                  this section the world gets the default lights
//   [Fog] { [Mist] { Zone = 1; ... } }                copied into Index.tdf
//   [Config] { [Fog] { ... } [Water] { ... } }        the configuration file's body
//   [Index] { ... }                the level's own Index.tdf sections, copied as they are

#include <string>

#include "tools/worldbuild/WorldBuilder.h"

class TextData;

// Fills the description from the text data; false (with the reason) on a malformed value.
bool ReadWorldDescription(const TextData& source, WorldDescription& description, std::string* error = nullptr);
