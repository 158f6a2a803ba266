#pragma once

// A uniform grid over the bounding spheres of one list of collidable nodes, so that a
// query visits only the nodes near its swept bounds instead of every node. Each node
// sits in the one cell holding its sphere's centre; queries widen their bounds by the
// largest indexed radius. The grid watches its nodes' transforms: a node that moved, or
// whose radius or collision switch changed, is placed again before the next gather, so
// one build serves frame after frame while the list stays the same. While the box of the
// cells met since the build stays small beside the node count, cells are found by their
// place in a dense index over that box rather than by hashing. A gather marks the
// slots it meets in a bit per slot and reads out, in order and without a sort, only the
// words it marked; a cell
// keeps its storage when emptied, so that moves between cells seen before allocate
// nothing.
// Nodes it cannot place safely (dead, collision off, huge, non-finite, or reporting a
// position that moves with its animation) stay on a list every gather returns. Main
// thread only.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "world/CollidableLists.h"

class CollidableNode;
class TorvaSceneNode;

class CollidableGrid {
 public:
  CollidableGrid() = default;
  ~CollidableGrid();
  CollidableGrid(const CollidableGrid&) = delete;
  CollidableGrid& operator=(const CollidableGrid&) = delete;

  // The grid the collision queries use for the collidable lists' second list.
  static CollidableGrid& Global();

  // Places every node; a node's slot is its position in nodes. The grid watches them
  // from now on; the nodes of its previous build are never touched again.
  void Build(const std::vector<CollidableLists::Entry>& nodes);
  void Clear();
  // Whether the grid, still watching, was built from exactly these nodes in this order
  // (the caller knows that none of them was deleted since).
  bool Holds(const std::vector<CollidableLists::Entry>& nodes) const;
  size_t GetSlotCount() const { return slots_.size(); }
  // Whether this grid is the one its nodes report to (the last one built).
  bool IsWatching() const;

  // Appends to out, ascending, every slot whose node's sphere (centre its world position
  // raised by its bounding radius) may come within reach of centre: a superset of the
  // nodes the exact sphere test keeps.
  void Gather(const Vector3& centre, float reach, std::vector<uint32_t>& out);

  // Counts the watched nodes' changes; a query that sees it change while it runs cannot
  // trust the slots it gathered before.
  uint64_t GetChangeCount() const { return changes_; }

  // Whether the slot's node sits in a cell with its sphere beyond reach of centre, by the
  // sphere it was placed with: the exact test's answer, read from one dense array instead
  // of the node, so that a crowd's far neighbours cost no visit. Valid from a gather until
  // the change count moves; a node on the always list is never passed.
  bool PlacedBeyond(uint32_t slot, const Vector3& centre, float reach) const {
    const PlacedSphere& sphere = spheres_[slot];
    return sphere.inCell &&
           std::sqrt((sphere.centre - centre).LengthSquared()) > sphere.radius + reach;
  }

 private:
  // A cell's slots, ascending. Most cells hold a node or two: those are kept inside the
  // list itself, so that a gather reads each cell it meets without a second fetch. A list
  // keeps its storage when emptied.
  class SlotList {
   public:
    SlotList() = default;
    ~SlotList() { Release(); }
    SlotList(SlotList&& other) noexcept { Take(other); }
    SlotList& operator=(SlotList&& other) noexcept {
      if (this != &other) {
        Release();
        Take(other);
      }
      return *this;
    }
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    const uint32_t* begin() const { return capacity_ > kInline ? heap_ : local_; }
    const uint32_t* end() const { return begin() + size_; }
    void clear() { size_ = 0; }
    // Adds s in its place; nothing when it is there already.
    void Insert(uint32_t s);
    // Removes s when present.
    void Erase(uint32_t s);

   private:
    static constexpr uint32_t kInline = 4;
    uint32_t* data() { return capacity_ > kInline ? heap_ : local_; }
    void Release() {
      if (capacity_ > kInline) delete[] heap_;
      capacity_ = kInline;
      size_ = 0;
    }
    void Take(SlotList& other) {
      size_ = other.size_;
      capacity_ = other.capacity_;
      if (capacity_ > kInline) {
        heap_ = other.heap_;
      } else {
        std::copy(other.local_, other.local_ + kInline, local_);
      }
      other.capacity_ = kInline;
      other.size_ = 0;
    }
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    union {
      uint32_t local_[kInline] = {};
      uint32_t* heap_;
    };
  };

  struct Slot {
    CollidableNode* node = nullptr;
    uint64_t cell = 0;
    bool inCell = false;   // else on the always list
    bool pending = false;  // changed since it was last placed
  };

  static void OnTransformChanged(TorvaSceneNode* node);
  void NoteChanged(CollidableNode* node);
  void Place(uint32_t slot);
  void Unplace(uint32_t slot);
  void PlacePending();

  float cellSize_ = 1.0f;
  float largestRadius_ = 0.0f;
  uint64_t changes_ = 0;
  std::vector<Slot> slots_;
  // Beside the slots, the sphere each was placed with (its centre raised by its radius).
  struct PlacedSphere {
    Vector3 centre;
    float radius = 0.0f;
    bool inCell = false;
  };
  std::vector<PlacedSphere> spheres_;
  std::vector<uint32_t> pendingSlots_;
  SlotList always_;
  // The occupied cells: an open-addressed table from a cell's key to its place in the
  // two lists, which keep every cell met since the build.
  struct TableEntry {
    uint64_t key = kNoCell;
    uint32_t cell = 0;
  };
  // No packed cell has its top bit set.
  static constexpr uint64_t kNoCell = ~uint64_t{0};
  size_t TableIndex(uint64_t key) const;
  SlotList* FindCell(uint64_t key);
  SlotList* FindCell(int32_t x, int32_t y, int32_t z);
  SlotList& CellFor(uint64_t key);
  void Insert(uint64_t key, uint32_t cell);
  std::vector<TableEntry> table_;
  int tableBits_ = 0;
  std::vector<uint64_t> cellKeys_;
  std::vector<SlotList> cellLists_;
  // Emptied cell lists of earlier builds, kept with their storage for the cells of the
  // next: a zone whose nodes come and go rebuilds without a block per cell.
  std::vector<SlotList> spareLists_;
  // The build's scratch list of node radii, kept for the same reason.
  std::vector<float> radii_;
  // The cells ever occupied since the build lie within these, per axis.
  std::array<int32_t, 3> occupiedLo_{};
  std::array<int32_t, 3> occupiedHi_{};
  // The dense index: per cell of the box, its place in the lists plus one, or 0. Every
  // cell met lies inside the box while it is on.
  void IndexDensely();
  bool InDenseBox(int32_t x, int32_t y, int32_t z) const {
    return x >= denseLo_[0] && x <= denseHi_[0] && y >= denseLo_[1] && y <= denseHi_[1] && z >= denseLo_[2] &&
           z <= denseHi_[2];
  }
  size_t DenseIndex(int32_t x, int32_t y, int32_t z) const {
    return (static_cast<size_t>(x - denseLo_[0]) * static_cast<size_t>(denseHi_[1] - denseLo_[1] + 1) +
            static_cast<size_t>(y - denseLo_[1])) *
               static_cast<size_t>(denseHi_[2] - denseLo_[2] + 1) +
           static_cast<size_t>(z - denseLo_[2]);
  }
  bool denseOn_ = false;
  std::array<int32_t, 3> denseLo_{};
  std::array<int32_t, 3> denseHi_{};
  std::vector<uint32_t> dense_;
  // A bit per slot, and a bit per word of those that has a bit set, both clear between
  // gathers: the read-out visits only the words marked, however many slots there are.
  std::vector<uint64_t> marks_;
  std::vector<uint64_t> markedWords_;
};
