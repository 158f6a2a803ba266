#include "scene/DrawnFrameSlots.h"

#include <cstdlib>
#include <mutex>

namespace DrawnFrameSlots::detail {

constinit std::uint32_t* pages[kMaxPages] = {};

}  // namespace DrawnFrameSlots::detail

namespace {

using DrawnFrameSlots::kMaxPages;
using DrawnFrameSlots::kSlotsPerPage;
using DrawnFrameSlots::detail::pages;

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Plain static state, never destroyed, and the pages come from the C heap: nodes are made
// and deleted from static constructors and destructors too, and the engine allocator's
// counts would otherwise see pages that live to the end.
constinit std::mutex g_lock;
constinit std::uint32_t g_pageCount = 0;
constinit std::uint32_t g_nextInPage = kSlotsPerPage;  // in the newest page
// A free slot holds the number of the next free one.
constinit std::uint32_t g_freeHead = kNoSlot;

}  // namespace

namespace DrawnFrameSlots {

std::uint32_t Acquire() {
  std::uint32_t slot = 0;
  {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_freeHead != kNoSlot) {
      slot = g_freeHead;
      g_freeHead = At(slot);
    } else {
      if (g_nextInPage == kSlotsPerPage) {
        // Out of pages means out of memory in all but name.
        if (g_pageCount == kMaxPages) std::abort();
        auto* page = static_cast<std::uint32_t*>(std::calloc(kSlotsPerPage, sizeof(std::uint32_t)));
        if (page == nullptr) std::abort();
        pages[g_pageCount++] = page;
        g_nextInPage = 0;
      }
      slot = (g_pageCount - 1) * kSlotsPerPage + g_nextInPage++;
    }
  }
  At(slot) = 0;
  return slot;
}

void Release(std::uint32_t slot) {
  const std::lock_guard<std::mutex> hold(g_lock);
  At(slot) = g_freeHead;
  g_freeHead = slot;
}

}  // namespace DrawnFrameSlots
