#pragma once

#include "render/device/RenderEngineServices.h"

// The engine's services as the game runs them: the renderer's, plus the game core's
// shutdown services that the engine calls in its own order.
class GameEngineServices : public RenderEngineServices {
public:
  // Between the material and the texture caches: the fonts' textures go back to the
  // texture cache before it is freed.
  void UnloadAllFonts() override;
  // The music manager's streamers, before the sound manager goes.
  void FreeMusicStreamers() override;
  // The ".fly" cache; model nodes get their particle effects from then on.
  std::unique_ptr<EngineService> CreateParticleEffectCache() override;
};
