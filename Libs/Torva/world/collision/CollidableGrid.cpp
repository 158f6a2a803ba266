#include "world/collision/CollidableGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "world/CollidableNode.h"

namespace {

// The grid whose nodes report their changes; one at a time.
CollidableGrid* watchingGrid = nullptr;

// Cell coordinates keep within 21 signed bits each so that three pack into one key.
constexpr int32_t kGridCellLimit = (1 << 20) - 1;
// A node much larger than the typical one would widen every query: it stays listed.
constexpr float kGridLargeRadiusFactor = 1.0f;
// More cells than this in a query's range, and the grid looks at every slot instead.
constexpr int64_t kGridRangeWalkLimit = 64;
// The dense index covers at most this many cells, or this many per slot: a few bytes a
// node, and small enough to stay in the processor's caches.
constexpr int64_t kGridDenseLeastLimit = 4096;
constexpr int64_t kGridDensePerSlot = 16;

uint64_t PackCell(int32_t x, int32_t y, int32_t z) {
  const auto part = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFFu); };
  return part(x) | (part(y) << 21) | (part(z) << 42);
}

int32_t UnpackCellPart(uint64_t key, int shift) {
  const auto v = static_cast<uint32_t>((key >> shift) & 0x1FFFFFu);
  // Sign-extend from 21 bits.
  return static_cast<int32_t>(v << 11) >> 11;
}

bool CellOf(float v, float cellSize, int32_t& cell) {
  const float c = std::floor(v / cellSize);
  if (!(c >= -static_cast<float>(kGridCellLimit) && c <= static_cast<float>(kGridCellLimit))) return false;
  cell = static_cast<int32_t>(c);
  return true;
}

int32_t ClampedCell(float v, float cellSize) {
  const float c = std::floor(v / cellSize);
  if (!(c > -static_cast<float>(kGridCellLimit))) return -kGridCellLimit;
  if (!(c < static_cast<float>(kGridCellLimit))) return kGridCellLimit;
  return static_cast<int32_t>(c);
}

}  // namespace

void CollidableGrid::SlotList::Insert(uint32_t s) {
  uint32_t* at = std::upper_bound(data(), data() + size_, s);
  if (at != data() && at[-1] == s) return;
  if (size_ == capacity_) {
    // Doubled, into a block of its own; the old one goes once the slots are over.
    const uint32_t capacity = capacity_ * 2;
    auto* grown = new uint32_t[capacity];
    const auto before = static_cast<size_t>(at - data());
    std::copy(data(), at, grown);
    grown[before] = s;
    std::copy(at, data() + size_, grown + before + 1);
    if (capacity_ > kInline) delete[] heap_;
    heap_ = grown;
    capacity_ = capacity;
    ++size_;
    return;
  }
  std::copy_backward(at, data() + size_, data() + size_ + 1);
  *at = s;
  ++size_;
}

void CollidableGrid::SlotList::Erase(uint32_t s) {
  uint32_t* at = std::lower_bound(data(), data() + size_, s);
  if (at == data() + size_ || *at != s) return;
  std::copy(at + 1, data() + size_, at);
  --size_;
}

CollidableGrid::~CollidableGrid() {
  if (watchingGrid == this) {
    watchingGrid = nullptr;
    TorvaSceneNode::SetTransformWatcher(nullptr);
  }
}

bool CollidableGrid::IsWatching() const { return watchingGrid == this; }

CollidableGrid& CollidableGrid::Global() {
  static CollidableGrid grid;
  return grid;
}

void CollidableGrid::Clear() {
  // The nodes of the last build may be gone: they are never touched again. One still
  // watched finds, when it next changes, that its slot is no longer its own.
  slots_.clear();
  spheres_.clear();
  pendingSlots_.clear();
  always_.clear();
  marks_.clear();
  markedWords_.clear();
  table_.clear();
  cellKeys_.clear();
  for (SlotList& list : cellLists_) {
    list.clear();
    spareLists_.push_back(std::move(list));
  }
  cellLists_.clear();
  largestRadius_ = 0.0f;
  occupiedLo_ = {kGridCellLimit, kGridCellLimit, kGridCellLimit};
  occupiedHi_ = {-kGridCellLimit, -kGridCellLimit, -kGridCellLimit};
  denseOn_ = false;
  ++changes_;
}

size_t CollidableGrid::TableIndex(uint64_t key) const {
  // Fibonacci hashing: neighbouring cells spread over the table.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_));
}

CollidableGrid::SlotList* CollidableGrid::FindCell(uint64_t key) {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t at = TableIndex(key);; at = (at + 1) & mask) {
    const TableEntry& entry = table_[at];
    if (entry.key == key) return &cellLists_[entry.cell];
    if (entry.key == kNoCell) return nullptr;
  }
}

CollidableGrid::SlotList* CollidableGrid::FindCell(int32_t x, int32_t y, int32_t z) {
  if (!denseOn_) return FindCell(PackCell(x, y, z));
  if (!InDenseBox(x, y, z)) return nullptr;
  const uint32_t at = dense_[DenseIndex(x, y, z)];
  return at != 0 ? &cellLists_[at - 1] : nullptr;
}

void CollidableGrid::IndexDensely() {
  denseOn_ = false;
  if (cellKeys_.empty()) return;
  const int64_t limit = std::max(kGridDenseLeastLimit, kGridDensePerSlot * static_cast<int64_t>(slots_.size()));
  // A margin around the cells met so far, so that nodes wandering out of the box rarely
  // call for another index; without it when the margin makes the box too large.
  for (int pass = 0; pass < 2 && !denseOn_; ++pass) {
    int64_t volume = 1;
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t extent = int64_t{occupiedHi_[axis]} - occupiedLo_[axis] + 1;
      const int64_t margin = pass == 0 ? extent / 8 + 1 : 0;
      denseLo_[axis] = static_cast<int32_t>(std::max<int64_t>(occupiedLo_[axis] - margin, -kGridCellLimit));
      denseHi_[axis] = static_cast<int32_t>(std::min<int64_t>(occupiedHi_[axis] + margin, kGridCellLimit));
      volume *= int64_t{denseHi_[axis]} - denseLo_[axis] + 1;
      if (volume > limit) break;
    }
    if (volume > limit) continue;
    dense_.assign(static_cast<size_t>(volume), 0u);
    denseOn_ = true;
  }
  if (!denseOn_) return;
  for (size_t cell = 0; cell < cellKeys_.size(); ++cell) {
    const uint64_t key = cellKeys_[cell];
    dense_[DenseIndex(UnpackCellPart(key, 0), UnpackCellPart(key, 21), UnpackCellPart(key, 42))] =
        static_cast<uint32_t>(cell + 1);
  }
}

CollidableGrid::SlotList& CollidableGrid::CellFor(uint64_t key) {
  if (SlotList* found = FindCell(key)) return *found;
  // At most half full, so that a miss ends soon.
  if (2 * (cellKeys_.size() + 1) > table_.size()) {
    tableBits_ = table_.empty() ? 6 : tableBits_ + 1;
    table_.assign(size_t{1} << tableBits_, TableEntry{});
    for (size_t cell = 0; cell < cellKeys_.size(); ++cell) Insert(cellKeys_[cell], static_cast<uint32_t>(cell));
  }
  const auto cell = static_cast<uint32_t>(cellKeys_.size());
  cellKeys_.push_back(key);
  if (spareLists_.empty()) {
    cellLists_.emplace_back();
  } else {
    cellLists_.push_back(std::move(spareLists_.back()));
    spareLists_.pop_back();
  }
  Insert(key, cell);
  if (denseOn_) {
    const int32_t x = UnpackCellPart(key, 0);
    const int32_t y = UnpackCellPart(key, 21);
    const int32_t z = UnpackCellPart(key, 42);
    if (InDenseBox(x, y, z)) {
      dense_[DenseIndex(x, y, z)] = cell + 1;
    } else {
      IndexDensely();
    }
  }
  return cellLists_.back();
}

void CollidableGrid::Insert(uint64_t key, uint32_t cell) {
  const size_t mask = table_.size() - 1;
  size_t at = TableIndex(key);
  while (table_[at].key != kNoCell) at = (at + 1) & mask;
  table_[at] = TableEntry{key, cell};
}

bool CollidableGrid::Holds(const std::vector<CollidableLists::Entry>& nodes) const {
  if (!IsWatching() || nodes.size() != slots_.size()) return false;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (slots_[i].node != nodes[i].node) return false;
  }
  return true;
}

void CollidableGrid::Build(const std::vector<CollidableLists::Entry>& nodes) {
  Clear();
  watchingGrid = this;
  TorvaSceneNode::SetTransformWatcher(&CollidableGrid::OnTransformChanged);

  // The cell fits the typical node: twice the radius most nodes stay under.
  std::vector<float>& radii = radii_;
  radii.clear();
  radii.reserve(nodes.size());
  for (const CollidableLists::Entry& entry : nodes) {
    const float r = entry.node->GetBoundingRadius();
    if (std::isfinite(r) && r > 0.0f) radii.push_back(r);
  }
  float typical = 0.5f;
  if (!radii.empty()) {
    const size_t at = radii.size() * 9 / 10;
    std::nth_element(radii.begin(), radii.begin() + static_cast<std::ptrdiff_t>(at), radii.end());
    typical = std::max(radii[at], 0.05f);
  }
  cellSize_ = std::max(2.0f * typical, 1.0f);

  slots_.resize(nodes.size());
  spheres_.resize(nodes.size());
  marks_.assign((nodes.size() + 63) / 64, 0);
  markedWords_.assign((marks_.size() + 63) / 64, 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    CollidableNode* node = nodes[i].node;
    slots_[i].node = node;
    node->SetGridSlot(static_cast<uint32_t>(i));
    node->SetTransformWatched(true);
    Place(static_cast<uint32_t>(i));
  }
  IndexDensely();
}

void CollidableGrid::OnTransformChanged(TorvaSceneNode* node) {
  // Only the grid marks nodes watched, and only collidable ones.
  auto* collidable = static_cast<CollidableNode*>(node);
  if (watchingGrid == nullptr) {
    collidable->SetTransformWatched(false);
    return;
  }
  watchingGrid->NoteChanged(collidable);
}

void CollidableGrid::NoteChanged(CollidableNode* node) {
  const uint32_t s = node->GetGridSlot();
  if (s >= slots_.size() || slots_[s].node != node) {
    node->SetTransformWatched(false);
    return;
  }
  ++changes_;
  Slot& slot = slots_[s];
  if (slot.pending) return;
  slot.pending = true;
  pendingSlots_.push_back(s);
}

void CollidableGrid::Unplace(uint32_t s) {
  Slot& slot = slots_[s];
  SlotList* list = &always_;
  if (slot.inCell) {
    list = FindCell(slot.cell);
    if (list == nullptr) return;
  }
  // The list stays ascending; an emptied cell keeps its storage for the next node in it.
  list->Erase(s);
}

void CollidableGrid::Place(uint32_t s) {
  Slot& slot = slots_[s];
  CollidableNode* node = slot.node;
  slot.pending = false;
  // The same reads, in the same order, as the exact test: a node that is dead or has
  // collision off is not asked for its position.
  bool cellular = node->IsAlive() && node->IsCollisionEnabled() && !node->ReportsAnimatedPosition();
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  float r = 0.0f;
  Vector3 centre;
  if (cellular) {
    r = node->GetBoundingRadius();
    centre = node->GetWorldPosition() + Vector3(0.0f, r, 0.0f);
    cellular = r >= 0.0f && r <= kGridLargeRadiusFactor * cellSize_ && CellOf(centre.x, cellSize_, x) &&
               CellOf(centre.y, cellSize_, y) && CellOf(centre.z, cellSize_, z);
  }
  SlotList* list = &always_;
  if (cellular) {
    slot.inCell = true;
    slot.cell = PackCell(x, y, z);
    largestRadius_ = std::max(largestRadius_, r);
    // First, so that a dense index made again for a new cell covers it.
    const int32_t at[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
      occupiedLo_[axis] = std::min(occupiedLo_[axis], at[axis]);
      occupiedHi_[axis] = std::max(occupiedHi_[axis], at[axis]);
    }
    list = &CellFor(slot.cell);
  } else {
    slot.inCell = false;
  }
  spheres_[s] = PlacedSphere{centre, r, cellular};
  // Ascending, so that a gather merges its cells' lists in slot order without a sort.
  list->Insert(s);
}

void CollidableGrid::PlacePending() {
  // Placing never adds to the pending list: it reads transforms, it does not change them.
  for (uint32_t s : pendingSlots_) {
    if (!slots_[s].pending) continue;
    Unplace(s);
    Place(s);
  }
  pendingSlots_.clear();
}

void CollidableGrid::Gather(const Vector3& centre, float reach, std::vector<uint32_t>& out) {
  PlacePending();
  const float extent = reach + largestRadius_;
  const float scale = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z), extent});
  // Widened past the rounding of the exact test's distance and sum.
  const float margin = 1e-3f * scale + 1e-4f;
  const float span = extent + margin;
  // A sweep from or to no place keeps every node, as the exact test does.
  if (!std::isfinite(span) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
    for (uint32_t s = 0; s < slots_.size(); ++s) out.push_back(s);
    return;
  }
  // Cells outside those ever occupied since the build hold no node.
  const int32_t lo[3] = {std::max(ClampedCell(centre.x - span, cellSize_), occupiedLo_[0]),
                         std::max(ClampedCell(centre.y - span, cellSize_), occupiedLo_[1]),
                         std::max(ClampedCell(centre.z - span, cellSize_), occupiedLo_[2])};
  const int32_t hi[3] = {std::min(ClampedCell(centre.x + span, cellSize_), occupiedHi_[0]),
                         std::min(ClampedCell(centre.y + span, cellSize_), occupiedHi_[1]),
                         std::min(ClampedCell(centre.z + span, cellSize_), occupiedHi_[2])};
  if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) {
    out.insert(out.end(), always_.begin(), always_.end());
    return;
  }
  const int64_t range = (int64_t{hi[0]} - lo[0] + 1) * (int64_t{hi[1]} - lo[1] + 1) * (int64_t{hi[2]} - lo[2] + 1);
  if (range > kGridRangeWalkLimit) {
    // Too many cells to look up one by one: every slot in turn, which comes out in order.
    for (uint32_t s = 0; s < slots_.size(); ++s) {
      const Slot& slot = slots_[s];
      if (slot.inCell) {
        const int32_t x = UnpackCellPart(slot.cell, 0);
        const int32_t y = UnpackCellPart(slot.cell, 21);
        const int32_t z = UnpackCellPart(slot.cell, 42);
        if (x < lo[0] || x > hi[0] || y < lo[1] || y > hi[1] || z < lo[2] || z > hi[2]) continue;
      }
      out.push_back(s);
    }
    return;
  }
  // The slots met are marked in a bit per slot and their words in a bit per word, then
  // read out word by word: ascending without a sort, whatever the cells' order.
  size_t firstGroup = markedWords_.size();
  size_t lastGroup = 0;
  const auto mark = [this, &firstGroup, &lastGroup](const SlotList& list) {
    for (uint32_t s : list) {
      const size_t word = s >> 6;
      const size_t group = word >> 6;
      marks_[word] |= uint64_t{1} << (s & 63);
      markedWords_[group] |= uint64_t{1} << (word & 63);
      firstGroup = std::min(firstGroup, group);
      lastGroup = std::max(lastGroup, group);
    }
  };
  mark(always_);
  for (int32_t x = lo[0]; x <= hi[0]; ++x) {
    for (int32_t y = lo[1]; y <= hi[1]; ++y) {
      for (int32_t z = lo[2]; z <= hi[2]; ++z) {
        if (const SlotList* list = FindCell(x, y, z)) mark(*list);
      }
    }
  }
  for (size_t group = firstGroup; group <= lastGroup && group < markedWords_.size(); ++group) {
    for (uint64_t words = markedWords_[group]; words != 0; words &= words - 1) {
      const size_t word = group * 64 + static_cast<size_t>(std::countr_zero(words));
      for (uint64_t bits = marks_[word]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<uint32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
      }
      marks_[word] = 0;
    }
    markedWords_[group] = 0;
  }
}
