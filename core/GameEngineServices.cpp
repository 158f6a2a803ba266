#include "core/GameEngineServices.h"

#include "core/FontManager.h"
#include "core/MusicManager.h"

void GameEngineServices::UnloadAllFonts() {
  RenderEngineServices::UnloadAllFonts();
  FontManager::UnloadAll();
}

void GameEngineServices::FreeMusicStreamers() {
  if (MusicManager* music = MusicManager::Get()) music->FreeStreamers();
}
