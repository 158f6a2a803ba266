#include "world/CollidableLists.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "foundation/math/BoundingBox.h"
#include "foundation/math/Quaternion.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneNodeIterator.h"
#include "world/CollidableNode.h"

namespace {

// The node as a collidable node, or null. A dynamic_cast walks the class tree and compares
// type names on its way, and the lists ask it of every node of the scene each frame the
// tree changed: the answer, the same for every node of one class, is kept by class.
const CollidableNode* AsCollidable(const TorvaSceneNode& node) {
  struct Known {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;  // from the scene node to its collidable base
    bool collidable = false;
  };
  constexpr size_t kSlots = 128;
  constexpr size_t kProbes = 8;
  thread_local std::array<Known, kSlots> known{};
  const std::type_info* type = &typeid(node);
  const size_t start = static_cast<size_t>(reinterpret_cast<std::uintptr_t>(type) >> 4);
  for (size_t probe = 0; probe < kProbes; ++probe) {
    Known& slot = known[(start + probe) % kSlots];
    if (slot.type == type) {
      if (!slot.collidable) return nullptr;
      return reinterpret_cast<const CollidableNode*>(reinterpret_cast<const char*>(&node) + slot.offset);
    }
    if (slot.type != nullptr) continue;
    const auto* collidable = dynamic_cast<const CollidableNode*>(&node);
    slot.type = type;
    slot.collidable = collidable != nullptr;
    if (collidable != nullptr) {
      slot.offset = reinterpret_cast<const char*>(collidable) - reinterpret_cast<const char*>(&node);
    }
    return collidable;
  }
  // More classes met at one spot than the probes reach: asked every time.
  return dynamic_cast<const CollidableNode*>(&node);
}

}  // namespace

CollidableLists& CollidableLists::Global() {
  static CollidableLists lists;
  return lists;
}

bool CollidableLists::IsEligible(const TorvaSceneNode& node) {
  const uint32_t flags = node.GetFlags();
  if ((flags & CollidableNode::kFlagCollidable) == 0 || (flags & TorvaSceneNode::kFlagHidden) != 0) {
    return false;
  }
  const CollidableNode* collidable = AsCollidable(node);
  return collidable != nullptr && collidable->IsCollisionEnabled();
}

void CollidableLists::Clear() {
  lists_[0].clear();
  lists_[1].clear();
  verticalTakers_ = 0;
  ++buildCount_;
  built_ = false;
  builtManager_ = nullptr;
  builtRoot_ = nullptr;
}

void CollidableLists::Refresh(SceneManager* manager, uint32_t frame) {
  if (manager == nullptr) {
    Clear();
    return;
  }
  TorvaSceneNode* root = manager->GetRoot();
  const uint64_t version = TorvaSceneNode::GetStructureVersion();
  if (built_ && builtManager_ == manager && builtRoot_ == root && builtFrame_ == frame &&
      builtVersion_ == version) {
    return;
  }
  Build(*manager, root);
  builtManager_ = manager;
  builtFrame_ = frame;
  builtVersion_ = version;
}

void CollidableLists::Build(SceneManager& manager, TorvaSceneNode* root) {
  lists_[0].clear();
  lists_[1].clear();
  verticalTakers_ = 0;
  ++buildCount_;
  builtRoot_ = root;
  built_ = true;
  if (root == nullptr) return;
  SceneNodeIterator it(manager);
  SceneNodeIterator end(manager);
  for (it.Begin(root), end.End(); it.NotEqual(end); it.Advance()) {
    TorvaSceneNode* node = it.Current();
    if (!IsEligible(*node)) continue;
    auto* collidable = static_cast<CollidableNode*>(node);
    Entry entry;
    entry.node = collidable;
    const bool model = collidable->HasCollisionParts();
    lists_[model ? kModelList : kOtherList].push_back(entry);
    if (!model && collidable->TakesVerticalContacts()) ++verticalTakers_;
  }
}

void CollidableLists::EnsureModelSphere(Entry& entry) {
  if (entry.sphereKnown) return;
  entry.sphereKnown = true;
  const BoundingBox box = entry.node->GetBounds();
  if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) {
    entry.offset = Vector3(0.0f, 0.0f, 0.0f);
    entry.radius = FLT_MAX;
    return;
  }
  const Vector3 centre = (box.min + box.max) * 0.5f;
  entry.offset = entry.node->GetWorldRotation().Rotate(centre);
  entry.radius = 1.2f * std::sqrt((box.max - centre).LengthSquared());
}
