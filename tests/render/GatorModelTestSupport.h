#pragma once

// A small model for the model tests: two meshes sharing vertices through two bone palettes,
// two material slots, named meshes, a collision tree on the second bone and a locator.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace model_test {

inline std::vector<uint8_t> TriangleTree() {
  BspBuilder tree;
  tree.AddTriangle(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f), 1);
  return tree.Build().Serialize();
}

// One strip of one default material over `corners`, skinned to one "root" bone: the
// plainest model a test can draw or collide with.
inline ModelBuilder OneStripModel(std::initializer_list<Vector3> corners, const Vector3& boundsMin,
                                  const Vector3& boundsMax) {
  ModelBuilder m;
  m.skinnedBones = 1;
  m.boundsMin = boundsMin;
  m.boundsMax = boundsMax;
  ModelBuilder::Mesh mesh;
  for (const Vector3& corner : corners) {
    ModelBuilder::Vertex v;
    v.position = corner;
    mesh.indices.push_back(static_cast<uint16_t>(m.vertices.size()));
    m.vertices.push_back(v);
  }
  m.meshes = {mesh};
  m.materials.resize(1);
  ModelBuilder::Bone bone;
  bone.name = "root";
  m.bones = {bone};
  return m;
}

inline ModelBuilder SampleModel() {
  ModelBuilder m;
  m.remapFlag = 1;
  m.skinnedBones = 2;
  m.locatorBones = 1;
  m.boundsMin = Vector3(-1.0f, -1.0f, -1.0f);
  m.boundsMax = Vector3(2.0f, 2.0f, 2.0f);
  m.cylinderRadius = 0.75f;
  m.cylinderHalfHeight = 1.25f;

  const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    ModelBuilder::Vertex v;
    v.position = corners[i];
    v.colour = 0x10203040u + static_cast<uint32_t>(i);
    v.bones[0] = 0;
    v.bones[1] = 1;
    m.vertices.push_back(v);
  }
  // Palette 0 swaps bones 0 and 1; palette 1 keeps them.
  m.palettes = {{1, 0}, {0, 1}};

  ModelBuilder::Mesh body;
  body.indices = {0, 1, 2};
  body.colour = 0xFF00FF00u;
  body.palette = 0;
  body.materialSlot = 0;
  ModelBuilder::Mesh glass;
  glass.indices = {2, 1, 3, 0};
  glass.colour = 0;
  glass.palette = 1;
  glass.materialSlot = 1;
  glass.flags = 2;
  m.meshes = {body, glass};

  ModelBuilder::Material wood;
  wood.base = "wood";
  ModelBuilder::Material pane;
  pane.base = "pane";
  m.materials = {wood, pane};

  m.meshNames = {{0, "Body"}, {1, "Glass"}, {1, "Body"}};

  ModelBuilder::Bone root;
  root.name = "Root";
  ModelBuilder::Bone arm;
  arm.name = "Arm";
  arm.parent = 0;
  arm.hasBox = true;
  arm.boxMin = Vector3(0.0f, 0.0f, 0.0f);
  arm.boxMax = Vector3(1.0f, 1.0f, 1.0f);
  arm.tree = TriangleTree();
  ModelBuilder::Bone locator;
  locator.name = "fx_steam02";
  locator.parent = 1;
  m.bones = {root, arm, locator};
  return m;
}

}  // namespace model_test
