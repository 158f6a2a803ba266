#pragma once

// The collidable nodes of the scene in two lists, built by one walk of the tree so that
// queries never walk the scene themselves: list 0 holds the models with per-bone
// collision trees, list 1 every other collidable node. Main thread only.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"

class CollidableNode;
class SceneManager;
class TorvaSceneNode;

class CollidableLists {
 public:
  struct Entry {
    CollidableNode* node = nullptr;
    // List 0 only: bounding-sphere centre offset from the node's world position and its
    // radius, worked out on first use after a build (radius FLT_MAX until then, and for
    // good when the node's bounds are empty).
    Vector3 offset{FLT_MAX, FLT_MAX, FLT_MAX};
    float radius = FLT_MAX;
    bool sphereKnown = false;
  };

  static constexpr int kModelList = 0;
  static constexpr int kOtherList = 1;

  // The lists every query uses.
  static CollidableLists& Global();

  // Rebuilds the lists when the frame, the root or the shape of the tree changed since
  // the last build; a node deleted since then is thus never reached through a list.
  void Refresh(SceneManager* manager, uint32_t frame);
  // One walk below root, in walk order. Null root empties both lists.
  void Build(SceneManager& manager, TorvaSceneNode* root);
  void Clear();

  std::vector<Entry>& GetList(int list) { return lists_[list]; }
  // The nodes of list 1 whose class takes vertical contacts from any mover.
  uint32_t GetVerticalTakerCount() const { return verticalTakers_; }
  // Changes whenever the lists are built or cleared.
  uint64_t GetBuildCount() const { return buildCount_; }
  // The entry's sphere of a list-0 model, worked out now when it is not yet known.
  static void EnsureModelSphere(Entry& entry);
  // The lists take the node: collidable mark set, hidden clear, collision enabled.
  static bool IsEligible(const TorvaSceneNode& node);

 private:
  std::vector<Entry> lists_[2];
  const void* builtManager_ = nullptr;
  const TorvaSceneNode* builtRoot_ = nullptr;
  uint32_t builtFrame_ = 0;
  uint64_t builtVersion_ = 0;
  uint64_t buildCount_ = 0;
  uint32_t verticalTakers_ = 0;
  bool built_ = false;
};
