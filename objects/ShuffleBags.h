#pragma once

// Shuffle bags: double-ended queues of entries (clip, model or sound handles, or
// lines of text) drawn so that an entry does not come round again soon. Every
// draw takes the engine's random generator unless the caller hands in another
// (any callable returning a 32-bit number).

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/AssetCache.h"
#include "foundation/CoreSystem.h"

class AnimationClip;
class TextData;

using RandomSource = std::uint32_t (*)();

// Fisher-Yates: while n > 1, r = random mod n, n = n - 1, swap entries r and n.
template <class Entry, class Random = RandomSource>
void ShuffleHandles(std::deque<Entry>& bag, Random random = &NextRandom) {
  size_t n = bag.size();
  while (n > 1) {
    const size_t r = random() % n;
    --n;
    std::swap(bag[r], bag[n]);
  }
}

// The front entry, or on a random bit the second one (the front moving into its
// place); the taken entry goes to the back. An empty bag gives a null handle.
template <class Entry, class Random = RandomSource>
Entry TakeNextShuffledHandle(std::deque<Entry>& bag, Random random = &NextRandom) {
  if (bag.empty()) return Entry();
  Entry result;
  if (bag.size() >= 2 && (random() & 1u) != 0) {
    result = bag[1];
    bag[1] = bag[0];
  } else {
    result = bag[0];
  }
  bag.pop_front();
  bag.push_back(result);
  return result;
}

// The same for bags of lines; an empty bag gives an empty line.
template <class Random = RandomSource>
void ShuffleLines(std::deque<std::string>& bag, Random random = &NextRandom) {
  ShuffleHandles(bag, random);
}

template <class Random = RandomSource>
std::string TakeNextShuffledLine(std::deque<std::string>& bag, Random random = &NextRandom) {
  return TakeNextShuffledHandle(bag, random);
}

// Appends the clip of every value of the section whose key is exactly `key` (same
// bytes and case, unlike text-data look-ups, which ignore case), in file order,
// then shuffles the bag. Clips the engine's animation cache does not have are
// passed over.
void LoadAnimationList(const TextData& section, std::string_view key, std::deque<AssetHandle<AnimationClip>>& bag);
