/*
 * Runs one emitter's particle pool through its life. SetDefinition prepares controllers and
 * surface, Restart takes the pages and places the initial burst, and each Step advances the clock,
 * ages and moves the living, then spawns what the rate has accumulated. Spawning happens in two
 * stages: InitialiseParticle fills a slot, then the surface's Emit places the batch. Two indices
 * keep the scans short: highWater_ bounds the slots worth visiting and firstFree_ is where the
 * search for a free slot begins. Deaths lower them and spawns raise them, so both must be kept in
 * step with the flags.
 */
#include "particles/FFlyEmitter.h"

#include <algorithm>
#include <new>

#include "foundation/CoreSystem.h"
#include "particles/FFlyEmitterSurface.h"
#include "particles/FFlyForce.h"
#include "particles/ParticleMemoryCounter.h"
#include "platform/PageMemory.h"

namespace {

// Stands in for a division by the maximum lifetime when that is zero or less.
constexpr float kNoLifeStep = 0.0000001f;

// Truncation toward zero that file data cannot turn into undefined behaviour: NaN gives
// 0 and values beyond an int saturate.
std::int32_t TruncateToInt(float value) {
  // NaN is the one value that differs from itself.
  if (!(value == value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// The negated test sends NaN to 0 along with negatives. 1.0 gives 255, and 0.5 gives 127.75, cut
// to 127.
std::uint32_t ChannelByte(float value) {
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(value, 1.0f) * 255.5f);
}

ParticleMemoryCounter* MemoryCounter() { return CoreSystem::Instance().GetParticleMemoryCounter(); }

}  // namespace

// The step is set before SetDefinition runs, which divides it by the lifetime.
FFlyEmitter::FFlyEmitter(float step, const FFlyEmitterDef& definition) : step_(step), stepSquared_(step * step) {
  SetDefinition(definition);
}

FFlyEmitter::~FFlyEmitter() { FreeParticleMemory(); }

void FFlyEmitter::SetDefinition(const FFlyEmitterDef& definition) {
  // The copy comes first because the controllers are bound to addresses inside definition_, not
  // inside the caller's object.
  definition_ = definition;
  const float lifetime = definition_.lifetime[1];
  // Life is a fraction of the maximum lifetime, so every particle loses the same amount per step:
  // a step of 0.02 and a maximum of 2 give 0.01.
  lifeStep_ = lifetime > 0.0f ? step_ / lifetime : kNoLifeStep;
  // Type 0 leaves the present surface alone; on a new emitter that means none.
  if (definition_.surfaceType != 0) surface_ = CreateEmitterSurface(definition_.surfaceType);
  for (int target = 1; target <= FFlyEmitterDef::kTargetCount; ++target) {
    const std::uint32_t kind = definition_.KindOf(target);
    // Spawn values (5..12) keep an earlier controller when the kind names none.
    const bool keepWhenNone = target >= 5 && target <= 12;
    if (FFlyEmitterDef::IsVectorTarget(target)) {
      std::unique_ptr<FFlyControllerV3> controller = CreateControllerV3(kind);
      if (controller == nullptr && keepWhenNone) continue;
      if (controller != nullptr) {
        const Vector3* range = definition_.VectorRange(target);
        controller->Bind(&range[0], &range[1]);
      }
      // Outside the kept range a null is stored too, which drops an earlier controller and brings
      // back the definition's minimum.
      vectorControllers_[target] = std::move(controller);
    } else {
      std::unique_ptr<FFlyController> controller = CreateController(kind);
      if (controller == nullptr && keepWhenNone) continue;
      if (controller != nullptr) {
        const float* range = definition_.ScalarRange(target);
        controller->Bind(&range[0], &range[1]);
      }
      controllers_[target] = std::move(controller);
    }
  }
}

// ReadControllers passes targets straight from the file, so the range check here guards the array.
// A vector target also gives null, as its controller lives in the other array.
FFlyController* FFlyEmitter::GetController(int target) const {
  if (target < 1 || target > FFlyEmitterDef::kTargetCount) return nullptr;
  return controllers_[target].get();
}

FFlyControllerV3* FFlyEmitter::GetControllerV3(int target) const {
  if (target < 1 || target > FFlyEmitterDef::kTargetCount) return nullptr;
  return vectorControllers_[target].get();
}

float FFlyEmitter::Value(int target, double time) const {
  if (FFlyController* controller = GetController(target)) return controller->Evaluate(time);
  const float* range = definition_.ScalarRange(target);
  return range != nullptr ? range[0] : 0.0f;
}

// A controller may draw a random value, so two calls for the same time can differ. Callers
// evaluate once and keep the result.
Vector3 FFlyEmitter::VectorValue(int target, double time, const Vector3& fallback) const {
  FFlyControllerV3* controller = GetControllerV3(target);
  if (controller == nullptr) return fallback;
  Vector3 value;
  controller->Evaluate(time, value);
  return value;
}

// AgeAndMove applies forces in the order they were added.
void FFlyEmitter::AddForce(std::unique_ptr<FFlyForce> force) {
  if (force != nullptr) forces_.push_back(std::move(force));
}

// Zero while there are no pages. A maximum of 100 takes two pages, 128 slots, but the limit stays
// 100.
std::uint32_t FFlyEmitter::GetSlotLimit() const {
  return std::min({definition_.maxParticles, kMaxParticles, pages_ * kParticlesPerPage});
}

bool FFlyEmitter::AllocateParticleMemory() {
  const std::uint32_t maximum = std::min(definition_.maxParticles, kMaxParticles);
  if (maximum == 0) return false;
  // Rounds up to whole pages: 100 particles give 163 / 64 = 2.
  const std::uint32_t pages = (maximum + kParticlesPerPage - 1) / kParticlesPerPage;
  void* memory = platform::AllocatePages(pages);
  if (memory == nullptr) return false;
  if (ParticleMemoryCounter* counter = MemoryCounter()) {
    counter->currentPages += pages;
    counter->peakPages = std::max(counter->peakPages, counter->currentPages);
  }
  // The pages arrive zero-filled; the slots begin their lifetime here.
  particles_ = new (memory) FFlyParticle[static_cast<size_t>(pages) * kParticlesPerPage];
  pages_ = pages;
  highWater_ = 0;
  firstFree_ = 0;
  return true;
}

void FFlyEmitter::FreeParticleMemory() {
  // Lets the destructor follow a Reset without freeing twice.
  if (particles_ == nullptr) return;
  platform::FreePages(particles_, pages_);
  // The counter may have gone with its cache; then there is nothing to lower.
  if (ParticleMemoryCounter* counter = MemoryCounter()) counter->currentPages -= std::min(counter->currentPages, pages_);
  // Cleared last, since both the release and the counter need the old page count.
  particles_ = nullptr;
  pages_ = 0;
}

// Definition, controllers, keys, forces and matrices stay. With the pool gone, the next Step goes
// through Restart by itself.
void FFlyEmitter::Reset() {
  FreeParticleMemory();
  time_ = 0.0;
  lastClock = 0.0;
  spawnAccumulator_ = 0.0f;
  stepAccumulator = 0.0f;
  firstFree_ = 0;
  highWater_ = 0;
  liveCount_ = 0;
  emitting_ = true;
}

bool FFlyEmitter::HasPlacementControllers() const {
  return vectorControllers_[3] != nullptr || vectorControllers_[4] != nullptr;
}

void FFlyEmitter::RebuildLocalMatrix(const Vector3& rotation, const Vector3& offset) {
  // Built anew each time, so the offset added below doesn't pile up from step to step.
  local_ = Matrix4::FromEulerAnglesAboutPoint(rotation.x, rotation.y, rotation.z, definition_.pivot);
  local_.m[3][0] += offset.x;
  local_.m[3][1] += offset.y;
  local_.m[3][2] += offset.z;
}

void FFlyEmitter::InitialiseParticle(FFlyParticle& particle, double time) const {
  const float lifetime = definition_.lifetime[1];
  // Not alive yet: until that flag is set, ageing, bounds and the slot search all pass over this
  // particle.
  particle.flags = FFlyParticle::kNew;
  // The particle's own lifetime as a share of the maximum. With a value of 3 and a maximum of 4,
  // life starts at 0.75 and, at the common rate of loss, runs out after about 3 seconds.
  particle.life = Value(6, time) * (lifetime > 0.0f ? 1.0f / lifetime : kNoLifeStep);
  particle.position = Vector3{};
  particle.previous = Vector3{};
  particle.acceleration = Vector3{};
  const Vector3 colour = VectorValue(9, time, definition_.colour[0]);
  particle.colour = PackColour(colour, Value(10, time));
  particle.frame = TruncateToInt(Value(11, time));
  particle.size = Value(12, time);
  particle.unused[0] = 0;
  particle.unused[1] = 0;
}

void FFlyEmitter::Restart() {
  if (!AllocateParticleMemory()) return;
  time_ = 0.0;
  if (HasPlacementControllers()) RebuildLocalMatrix(VectorValue(4, 0.0, {}), VectorValue(3, 0.0, {}));
  spawnAccumulator_ = 0.0f;
  // A stopped emitter gets its pool but no burst.
  if (!emitting_) return;
  // The burst never outgrows the slots, whatever the file says.
  const std::uint32_t count = std::min(definition_.initialBurst, GetSlotLimit());
  if (count == 0) return;
  for (std::uint32_t i = 0; i < count; ++i) InitialiseParticle(particles_[i], 0.0);
  float a = 0.0f;
  float b = 0.0f;
  // One pair of values serves the whole burst.
  GetCurrentValues(a, b);
  const std::uint32_t placed = surface_ != nullptr ? surface_->Emit(*this, 0, a, b, count) : 0;
  // The slot indices cover the whole burst, while the live count takes only what the surface
  // reports as placed.
  highWater_ = count;
  firstFree_ = count;
  liveCount_ = placed;
}

// Without forces, one pass both ages and moves. With forces, ageing must finish first, so that
// they work on reset accelerations and the shortened range, and a second pass moves the particles.
void FFlyEmitter::AgeAndMove() {
  const Vector3 constant = definition_.constantAcceleration;
  const auto integrate = [this](FFlyParticle& particle) {
    const Vector3 position = particle.position;
    // Velocity is implied by the last two positions. From 1 to 3 with acceleration 10 and a step
    // of 0.1, the next position is 3 + 2 + 0.1 = 5.1.
    particle.position = position + (position - particle.previous) + particle.acceleration * stepSquared_;
    particle.previous = position;
  };
  std::uint32_t highWater = 0;
  const bool withForces = !forces_.empty();
  for (std::uint32_t i = 0; i < highWater_; ++i) {
    FFlyParticle& particle = particles_[i];
    if ((particle.flags & FFlyParticle::kAlive) == 0) continue;
    // Reset each step, so last step's forces don't carry over.
    particle.acceleration = constant;
    particle.life -= lifeStep_;
    if (particle.life <= 0.0f) {
      particle.flags = 0;
      particle.life = 0.0f;
      if (liveCount_ > 0) --liveCount_;
      // Moves the search start down to this hole so that it can be filled again.
      firstFree_ = std::min(firstFree_, i);
      continue;
    }
    // Ends as one past the last survivor. With slots 0, 3 and 7 alive and 7 dying, the mark
    // becomes 4.
    highWater = i + 1;
    if (!withForces) integrate(particle);
  }
  highWater_ = highWater;
  if (!withForces) return;
  for (const std::unique_ptr<FFlyForce>& force : forces_) force->Apply(*this, particles_, highWater_);
  // The range may still contain dead slots between living ones, so the flag is tested again.
  for (std::uint32_t i = 0; i < highWater_; ++i) {
    if ((particles_[i].flags & FFlyParticle::kAlive) != 0) integrate(particles_[i]);
  }
}

void FFlyEmitter::Step() {
  if (particles_ == nullptr) {
    // The first Step both starts the pool and advances it, so the burst ages one step at once.
    Restart();
    if (particles_ == nullptr) return;
  }
  time_ += step_;
  if (HasPlacementControllers()) {
    RebuildLocalMatrix(VectorValue(4, time_, definition_.rotation[0]), VectorValue(3, time_, definition_.offset[0]));
  }
  // Runs before spawning, so slots freed now can be reused in this step and new particles don't
  // age until the next. It also runs when emission is off, letting the remaining particles die
  // out.
  AgeAndMove();
  if (!emitting_) return;

  // Fractions carry over. A rate of 30 with a step of 0.02 adds 0.6: nothing spawns at 0.6, then
  // one at 1.2, leaving 0.2.
  spawnAccumulator_ += step_ * Value(5, time_);
  if (!(spawnAccumulator_ >= 1.0f)) return;
  const std::uint32_t limit = GetSlotLimit();
  // More than the slots cannot be spawned in one step; the rest stays owed.
  const std::uint32_t owed =
      spawnAccumulator_ >= static_cast<float>(limit) ? limit : static_cast<std::uint32_t>(spawnAccumulator_);
  // The pool is full. Leaving here keeps the debt, and the next death lowers firstFree_ and
  // reopens the search.
  if (firstFree_ >= limit) return;

  std::uint32_t spawned = 0;
  std::uint32_t first = 0;
  std::uint32_t slot = firstFree_;
  // With firstFree_ at 2, two owed and slot 3 alive, slots 2 and 4 are filled; `first` is 2 and
  // `slot` ends at 5.
  for (; slot < limit && spawned < owed; ++slot) {
    FFlyParticle& particle = particles_[slot];
    if ((particle.flags & FFlyParticle::kAlive) != 0) continue;
    InitialiseParticle(particle, time_);
    if (spawned == 0) first = slot;
    ++spawned;
    firstFree_ = std::max(firstFree_, slot + 1);
    highWater_ = std::max(highWater_, slot + 1);
  }
  if (spawned == 0) {
    // Nothing was free up to the limit, so later steps skip the scan until a particle dies.
    firstFree_ = limit;
    return;
  }
  // Subtracts what was spawned, not what was owed, so a shortage of slots loses nothing.
  spawnAccumulator_ -= static_cast<float>(spawned);
  float a = 0.0f;
  float b = 0.0f;
  GetCurrentValues(a, b);
  // The range runs from the first new slot to the end of the scan and may include living particles
  // in between; the kNew flag tells the new ones apart.
  if (surface_ != nullptr) liveCount_ += surface_->Emit(*this, first, a, b, slot - first);
}

void FFlyEmitter::GetCurrentValues(float& a, float& b) const {
  a = Value(1, time_);
  b = Value(2, time_);
}

void FFlyEmitter::GetParticleBounds(BoundingBox& box, float* largest) const {
  if (particles_ == nullptr) return;
  const bool overLife = (definition_.flags & kFlagSizeOverLife) != 0;
  for (std::uint32_t i = 0; i < highWater_; ++i) {
    const FFlyParticle& particle = particles_[i];
    if ((particle.flags & FFlyParticle::kAlive) == 0) continue;
    const float size = overLife ? SizeOverLife(particle.life, particle.size) : particle.size;
    // Only ever raised, so the caller sets the starting value and can carry it across several
    // emitters.
    if (largest != nullptr) *largest = std::max(*largest, size);
    const float half = size * 0.5f;
    box.AddPoint(particle.position - Vector3{half, half, half});
    box.AddPoint(particle.position + Vector3{half, half, half});
  }
}

int FFlyEmitter::FrameOverLife(float life, std::int32_t frame) const {
  const float lifetime = definition_.lifetime[1];
  if (FFlyController* controller = GetController(15)) {
    // The curve runs on age in seconds: life 0.75 of a maximum of 4 is evaluated at 1.
    return TruncateToInt(controller->Evaluate((1.0f - life) * lifetime));
  }
  const float end = definition_.endFrame[0];
  // The added 0.9 keeps a falling sequence on its start frame for a while. From frame 4 to 0, life
  // 1 gives 4.9, shown as 4, and life 0.5 gives 2.45, shown as 2.
  const float start = static_cast<float>(static_cast<std::uint32_t>(frame)) + 0.9f;
  return TruncateToInt((start - end) * life + end);
}

float FFlyEmitter::SizeOverLife(float life, float size) const {
  if (FFlyController* controller = GetController(16)) {
    return controller->Evaluate((1.0f - life) * definition_.lifetime[1]);
  }
  const float end = definition_.endSize[0];
  return end + (size - end) * life;
}

std::uint32_t FFlyEmitter::PackColour(const Vector3& colour, float alpha) {
  // Colour (1, 0.5, 0) with alpha 1 packs to 0xFFFF7F00.
  return ChannelByte(alpha) << 24 | ChannelByte(colour.x) << 16 | ChannelByte(colour.y) << 8 | ChannelByte(colour.z);
}

std::uint32_t FFlyEmitter::ScaleAlpha(std::uint32_t colour, float factor) {
  const float scaled = static_cast<float>(colour >> 24) * factor;
  std::uint32_t alpha = 0;
  // Compared as a float before the conversion: alpha 200 times 2 is 400 and becomes 255. A
  // negative or NaN product fails both tests and leaves 0.
  if (scaled >= 255.0f) {
    alpha = 255;
  } else if (scaled > 0.0f) {
    alpha = static_cast<std::uint32_t>(scaled);
  }
  return (colour & 0x00FFFFFFu) | alpha << 24;
}
