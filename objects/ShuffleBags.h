#pragma once

// Shuffle bags: double-ended queues of handles (clips, models, sounds) drawn so
// that an entry does not come round again soon. Both draw the engine's random
// generator.

#include <cstdint>
#include <deque>
#include <utility>

#include "foundation/CoreSystem.h"

template <class Handle>
void ShuffleHandles(std::deque<Handle>& bag) {
  size_t n = bag.size();
  while (n > 1) {
    const size_t r = NextRandom() % n;
    --n;
    std::swap(bag[r], bag[n]);
  }
}

// The front entry, or on a random bit the second one (the front moving into its
// place); the taken entry goes to the back. An empty bag gives a null handle.
template <class Handle>
Handle TakeNextShuffledHandle(std::deque<Handle>& bag) {
  if (bag.empty()) return Handle();
  Handle result;
  if (bag.size() >= 2 && (NextRandom() & 1u) != 0) {
    result = bag[1];
    bag[1] = bag[0];
  } else {
    result = bag[0];
  }
  bag.pop_front();
  bag.push_back(result);
  return result;
}
