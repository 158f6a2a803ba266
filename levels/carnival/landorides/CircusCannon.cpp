/*
 * Looks up the barrel's bone in the cannon's model and keeps its translation, so that aiming and
 * firing can add it to the node's position.
 */
#include "levels/carnival/landorides/CircusCannon.h"

#include "foundation/math/Matrix4.h"
#include "render/models/GatorModel.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(CircusCannon);

void CircusCannon::PrepareBarrel() {
  const ModelHandle& model = GetModel();
  barrelBone = model ? model->FindBone("pitch_master") : -1;
  Matrix4 matrix;
  barrelOffset = GetBoneMatrix(matrix, barrelBone) ? Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]) : Vector3();
  barrelReady = true;
}
