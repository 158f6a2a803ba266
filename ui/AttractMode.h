#pragma once

// The attract mode of the press-start title: picks the next movie of the attract list
// ("game:\movies.tdf", section "attract", its "movie" values) round-robin over the run
// and plays it between a music pause and resume. Movies have no player here, so it
// plays nothing and closes at its first update; the shop level takes that as a back.

#include <string>
#include <vector>

#include "ui/FrontEndMenu.h"

class TextData;

class AttractMode : public FrontEndMenu {
 public:
  static constexpr const char* kListPath = "game:\\movies.tdf";
  static constexpr const char* kMovieFolder = "game:\\movies\\";

  AttractMode();
  ~AttractMode() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  // The non-empty "movie" values (any case of the key) of the file's "attract"
  // section, in order.
  static std::vector<std::string> ReadAttractList(const TextData& file);
  // Plays a movie to its end; false when it cannot be played (there is no player).
  static bool PlayMovie(const std::string& path);

  // The movie path it asked for; empty when the list had none.
  std::string moviePath;
};
