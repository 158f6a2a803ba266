#include "core/GameEngineServices.h"

#include "core/FontManager.h"

void GameEngineServices::UnloadAllFonts() { FontManager::UnloadAll(); }
