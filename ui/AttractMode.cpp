#include "ui/AttractMode.h"

#include <memory>

#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "render/assets/TextureCache.h"

AttractMode::AttractMode() {
  const std::unique_ptr<TextData> file = TextData::CreateFromFile(kListPath);
  if (file == nullptr || !file->IsLoaded()) return;
  const std::vector<std::string> movies = ReadAttractList(*file);
  if (movies.empty()) return;
  const uint32_t index = AttractCounter()++ % static_cast<uint32_t>(movies.size());
  moviePath = kMovieFolder + movies[index];
  MusicManager* music = MusicManager::Get();
  if (music != nullptr) music->Pause();
  PlayMovie(moviePath);
  if (music != nullptr) music->Resume();
}

AttractMode::~AttractMode() = default;

std::vector<std::string> AttractMode::ReadAttractList(const TextData& file) {
  std::vector<std::string> movies;
  const TextData* section = file.FindSection("attract", true);
  if (section == nullptr) return movies;
  for (const TextDataValue* value : section->GetValues()) {
    if (value == nullptr || ToLower(value->GetName()) != "movie" || value->GetText().empty()) continue;
    // The name becomes part of a path: a name that leaves the movie folder is none.
    if (!IsPlainName(value->GetText())) continue;
    movies.push_back(value->GetText());
  }
  return movies;
}

bool AttractMode::PlayMovie(const std::string& path) {
  // A movie texture is never ready without a player: the cache gives no handle.
  TextureCache* cache = GetTextureCache();
  return cache != nullptr && static_cast<bool>(cache->Get(path));
}

void AttractMode::Render(const Matrix4& /*world*/) {}

void AttractMode::LateUpdate() { Close(); }
