#pragma once

// A ".model.tdf" description, built into a ".gator" model. Shapes are generated, not
// modelled: every mesh is a strip of boxes, cylinders, capsules, planes or domes, each
// vertex following one bone or blended along a chain of bones.
//
//   Cylinder = radius halfHeight;      the collision cylinder (default: from the vertices,
//                                      the widest horizontal reach and half the height)
//   [Materials]                        one slot per section, in order
//   {
//     [skin]
//     {
//       base = texture;                also detail, bumpmap, envmap, reflectmap, lightmap,
//                                      emissivemap (texture names, default none)
//       blend = 0; reflectivity = 0; specularPower = 0;
//       diffuseColor = 0xFFFFFFFF;     also ambientColor, specularColor, emissiveColor,
//                                      reflectiveColor (0xAARRGGBB, default 0)
//       UVRate1 = u v; UVRate2 = u v;  scroll rates (default 0 0)
//     }
//   }
//   [Bones]                            the skinned bones, a parent before its children
//   {
//     [spine] { Parent = root; Position = x y z; Collision = 1; }
//                                      Position: the bind pose, in model space (default the
//                                      origin); Collision: the flags of a collision tree
//                                      over the triangles that follow the bone (0: none)
//   }
//   [Locators] { [fx_sparks01] { Parent = spine; Position = x y z; } }
//                                      locator bones, after the skinned ones; "fx_" ones
//                                      carry particle effects
//   [Meshes]                           one mesh per section, named by it
//   {
//     [body]
//     {
//       Material = skin;               default: the first slot
//       Bone = spine;                  every vertex follows it (default: the first bone)
//       Chain = root spine head;       or: blended between the two chain bones whose
//                                      heights enclose the vertex's height
//       Colour = 0xFF808080;           mesh colour (default 0, none)
//       VertexColour = 0xFFFFFFFF;     baked colour, kept by prelit models
//       Address = 1 1;                 texture address modes U and V (default wrap)
//       Mirror = 1;                    a flagged mesh, reflected in by the mirror pass
//       Inside = 1;                    faces turned inwards (skies, cloud planes seen from below)
//       Axis = z;                      the axis Cylinders, Capsules and Domes stand along from
//                                      their base (x, y or z; default y: upright)
//       Turn = 30;                     degrees the mesh's shapes are turned about the vertical
//                                      through the origin, +z towards +x (default 0)
//       Box = minx miny minz maxx maxy maxz;
//       Cylinder = x y z radius height sides;         upright, closed, base centre at x y z
//       Capsule = x y z radius height sides rings;    upright, rounded ends, total height
//       Plane = minx minz maxx maxz y [tilesU tilesV]; facing up
//       Dome = x y z radius height sides rings [tilesU tilesV];  a half ellipsoid over its base circle
//     }                                shapes may repeat; they share the mesh's settings
//   }
//
// Faces point outwards (the side collision trees and the closed-geometry test treat as
// the outside) unless Inside is set.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"
#include "tools/modelbuild/ModelBuilder.h"

class TextData;

// Fills `model` from the description; false with `error` (line and reason) when it is bad.
bool ReadModelDescription(const TextData& description, const std::string& text, ModelBuilder& model,
                          DataBuildError& error);

// The ".model.tdf" -> ".gator" builder.
bool BuildModelDescription(const TextData& description, const DataBuildSource& source,
                           std::vector<std::uint8_t>& out, DataBuildError& error);

void RegisterModelBuilders(DataBuilderRegistry& registry);
