/*
 * Answers each time query from the input manager of the current engine, looked up afresh on every
 * call, unless another clock has been installed to answer in its place.
 */
#include "particles/ParticleClock.h"

#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {
const ParticleClock* installed = nullptr;

const InputManager* Input() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}
}  // namespace

double ParticleClock::GetGameTime() const {
  const InputManager* input = Input();
  return input != nullptr ? input->gameTime : 0.0;
}

double ParticleClock::GetRealTime() const {
  const InputManager* input = Input();
  return input != nullptr ? input->realTime : 0.0;
}

float ParticleClock::GetGameTimeF() const {
  const InputManager* input = Input();
  return input != nullptr ? input->gameTimeF : 0.0f;
}

const ParticleClock& ParticleClock::Get() {
  static const ParticleClock engineClock;
  return installed != nullptr ? *installed : engineClock;
}

// Only the pointer is kept, so the caller must keep the clock alive until null or another clock is
// installed.
void ParticleClock::Install(const ParticleClock* clock) { installed = clock; }
