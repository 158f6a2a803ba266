#pragma once

// The global light lists every enabled light registers in, the choice of up to four lights
// per draw, the per-draw light constants and the frame's global light array.
//
// Threads: the choosing functions run on the main thread and on render worker threads; they
// and registration serialise on one list lock. The chosen-lights record is kept per thread,
// so a choice and the draw that follows it on the same thread belong together. Constant
// uploads (SetLightConstants, UploadShadowConstants, UploadActiveLights), the shadow lights,
// the debug display and ResetLightLists are main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

class BitmapFont;
class LightNode;
struct Matrix4;

constexpr int kMaxLight = 4;
constexpr int kMaxTotalLights = 128;
constexpr int kMaxShadows = 3;

// One light as the pixel shaders read it: four float4 registers.
struct LightSource {
  Vector4 position;   // xyz position, w range squared
  Vector4 colour;     // rgb colour, w colour weight
  Vector4 direction;  // xyz direction, w 1 (0,0,0,0 for a point light in the global array)
  Vector4 factors;    // cone cosine, penumbra cosine, 1 / (cone - penumbra), falloff
};
constexpr int kLightSourceRegisters = 4;
constexpr int kLightSourceBytes = 64;

// The lights of one draw. A value-initialised set is all zero.
struct LightSet {
  LightSource sources[kMaxLight] = {};
  LightNode* lights[kMaxLight] = {};
  Vector4 ambient;                // summed rgb of the ambient lights, w their count
  float movingLightFactor = 0.0f; // dynamic range factor of the chosen moving light
  std::uint8_t movingLightSlot = 0;
  std::uint8_t hasSpot = 0;
  std::uint8_t filled = 0;        // any real light was placed
};

// A light ranked for an object; the smaller score ranks first.
struct LightScore {
  LightScore(float score_, LightNode* light_) : score(score_), light(light_) {}
  bool operator<(const LightScore& other) const { return score < other.score; }

  float score;
  LightNode* light;
};

// Sets of four lights for draws that take more than four. One set is held inline; once sets
// are added, the added ones are the list.
class LightSetList {
public:
  LightSetList();
  ~LightSetList();

  int GetCount() const;
  // index 0 .. GetCount() - 1.
  LightSet& GetSet(int index);
  const LightSet& GetSet(int index) const;
  // Appends a zeroed set and answers it.
  LightSet& AddSet();
  LightSet& GetLastSet();
  const LightSet& GetLastSet() const;

private:
  LightSet inline_{};
  std::vector<LightSet> sets_;
};

// Registration (LightNode's enable, disable, dynamic-range and position changes).
void RegisterLight(LightNode* light);
void UnregisterLight(LightNode* light);
// As UnregisterLight, the registered position set, then RegisterLight, without freeing and
// making again the light's list entries: a moving light is moved every frame.
void MoveRegisteredLight(LightNode* light, const Vector3& position);

// Choices. cacheIndex is null or points to an int that is -1 while the caller has no entry.
void ChooseLightsForObject(const Vector3& position, float radius, LightSet& set, bool world, int* cacheIndex,
                           bool skipDirectional);
void ChooseGlobalLights(LightSet& set, bool world);

// Holds the list lock shared on this thread for its lifetime, so that a run of object and
// global choices (a worker's slice of models) takes it once rather than per choice: taking
// it is a write to a line every choosing thread shares. While one is held, this thread may
// only make choices without a cache index; anything that changes the lists waits for it.
class LightChoiceScope {
public:
  LightChoiceScope();
  ~LightChoiceScope();
  LightChoiceScope(const LightChoiceScope&) = delete;
  LightChoiceScope& operator=(const LightChoiceScope&) = delete;
};

// Holds the list lock exclusively on this thread for its lifetime, so that a pass over the
// world chunks (choices with a cache index, which write the cache) takes it once rather
// than per chunk. While one is held, this thread may make choices but nothing else of this
// file that locks the lists; it may not be opened inside a LightChoiceScope.
class LightCacheScope {
public:
  LightCacheScope();
  ~LightCacheScope();
  LightCacheScope(const LightCacheScope&) = delete;
  LightCacheScope& operator=(const LightCacheScope&) = delete;
};

void ChooseLightsForModel(LightSetList& list, const Vector3& position, float radius);
void CollectAllLights(LightSetList& list, bool world);
void SetLightSlot(LightSet& set, LightNode* light, int index);

// The real lights the calling thread placed in slots since its last choice, by slot index
// (the pixel-shader key takes the light types of the draw from it).
const std::vector<LightNode*>& GetChosenLights();

// Constants, through the renderer's render context.
void SetLightConstants(const LightSet* set, int reserved, bool withShadows);
void UploadShadowConstants();
void UploadActiveLights();

// Ends a level's lights: shadow targets deleted, every list emptied.
void ResetLightLists();

// Switches, both on at start.
void SetLightingEnabled(bool enabled);
bool IsLightingEnabled();
void SetRealTimeShadowsEnabled(bool enabled);
bool AreRealTimeShadowsEnabled();

// The frame's shadow lights (at most kMaxShadows), chosen by the shadow code.
struct ShadowLightList {
  std::array<LightNode*, kMaxShadows> lights = {};
  int count = 0;

  void Clear() { lights = {}; count = 0; }
  // False when full or light is null.
  bool Add(LightNode* light);
  std::span<LightNode* const> Get() const { return {lights.data(), static_cast<std::size_t>(count)}; }
};
ShadowLightList& GetShadowLights();
// Keeps the first kMaxShadows non-null lights.
void SetShadowLights(std::span<LightNode* const> lights);

// The world's own lights (its settings' light list), filled when a world loads.
void SetWorldLights(std::vector<LightNode*> lights);
std::vector<LightNode*> GetWorldLights();

// Number of world-cache entries made so far (entries live for the level).
int GetWorldLightCacheSize();

// Light debug display. The mode starts at -1 (off): 0 object lights, 1 world lights,
// 2 all lights, 3 active lights (name only).
int GetLightDebugMode();
void SetLightDebugMode(int mode);
void DrawLightDebug(int mode);
// While a forced light exists, choices place only it.
void CreateDebugLight(const Vector3& cameraPosition, const Vector3& lightPosition, const Vector3& colour);
void ClearDebugLight();
LightNode* GetDebugLight();

// The immediate-mode drawing the debug display needs; none installed skips the volumes.
class LightDebugDrawer {
public:
  virtual ~LightDebugDrawer() = default;
  // Sets the immediate-mode lights for a draw with this world matrix.
  virtual void SetLights(const Matrix4& world) = 0;
  virtual void PushMatrix(const Matrix4& matrix) = 0;
  virtual void ResetMatrixStack() = 0;
  virtual void DrawSphere(float radius, int segments1, int segments2) = 0;
  virtual void DrawCone(float size1, float size2, int segments1, int segments2) = 0;
  virtual void DrawCylinder(float size1, float size2, int segments1, int segments2) = 0;
  // The font the mode's name is drawn with, kept by the drawer; null draws no name.
  virtual BitmapFont* GetDebugFont(std::string_view /*name*/) { return nullptr; }
};
void SetLightDebugDrawer(LightDebugDrawer* drawer);
LightDebugDrawer* GetLightDebugDrawer();
