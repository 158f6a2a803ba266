/*
 * Holds one flag inside a function, set to true on first use, so even calls made during static
 * initialisation find it ready.
 */
#include "levels/bayou/sausageworks/SausageWorksIdle.h"

namespace {

bool& SausageWorksIdleFlag() {
  static bool idle = true;
  return idle;
}

}  // namespace

bool IsSausageWorksIdle() { return SausageWorksIdleFlag(); }
void SetSausageWorksIdle(bool idle) { SausageWorksIdleFlag() = idle; }
void ResetSausageWorksIdle() { SausageWorksIdleFlag() = true; }
