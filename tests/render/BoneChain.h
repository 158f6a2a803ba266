#pragma once

// A chain of boxed bones for model images, shared by tests and benchmarks.

#include <cstdint>
#include <string>

#include "foundation/math/Matrix4.h"
#include "tools/modelbuild/ModelBuilder.h"

// Appends `bones` bones: bone i's parent is i - 1, its bind matrix lifts it i units up the y
// axis and its box is the unit cube round that point.
inline void AddBoneChain(ModelBuilder& m, int bones) {
  for (int i = 0; i < bones; ++i) {
    ModelBuilder::Bone bone;
    bone.name = "bone" + std::to_string(i);
    bone.parent = i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
    bone.bind = Matrix4::FromTranslation(Vector3(0.0f, float(i), 0.0f));
    bone.inverseBind = Matrix4::FromTranslation(Vector3(0.0f, -float(i), 0.0f));
    bone.hasBox = true;
    bone.boxMin = Vector3(-0.5f, float(i) - 0.5f, -0.5f);
    bone.boxMax = Vector3(0.5f, float(i) + 0.5f, 0.5f);
    m.bones.push_back(bone);
  }
}
