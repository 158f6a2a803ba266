#pragma once

// Homes for the nodes' drawn-frame stamps, packed in pages apart from the nodes. The
// renderer stamps every node it drew once a frame; were the stamp in the node, those stores
// would land on the lines the next frame's collection reads on other threads, and every
// worker would fetch every node back from the drawing core. A node keeps its slot's number
// (4 bytes, where the stamp would be); a slot keeps its place until it is released. Slots
// are taken and released from any thread.

#include <cstdint>

namespace DrawnFrameSlots {

constexpr std::uint32_t kSlotsPerPage = 1024;
constexpr std::uint32_t kMaxPages = 16384;  // over 16 million live nodes

namespace detail {
// Filled in order under the store's lock; a page never moves or goes.
extern std::uint32_t* pages[kMaxPages];
}  // namespace detail

// A zeroed slot's number.
std::uint32_t Acquire();
// Takes back a slot Acquire gave.
void Release(std::uint32_t slot);

inline std::uint32_t& At(std::uint32_t slot) { return detail::pages[slot / kSlotsPerPage][slot % kSlotsPerPage]; }

}  // namespace DrawnFrameSlots
