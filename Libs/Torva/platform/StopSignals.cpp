#include "platform/StopSignals.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace platform {

namespace {

// A handler may only touch lock-free atomics.
std::atomic<bool> gStopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) { gStopSignalled.store(true, std::memory_order_release); }

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A second signal, while the end is under way, ends the process at once.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

bool IsStopSignalled() { return gStopSignalled.load(std::memory_order_acquire); }

void KeepStopSignalsFromSdl() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

}  // namespace platform
