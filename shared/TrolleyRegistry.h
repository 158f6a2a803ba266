#pragma once

// The one record of trolley travel: the stops the hero has discovered (each names
// its level, area and trolley), the stops the map screen may show (read from
// "game:\trolleymap.tdf"), and the map screen while it is open. The discovered
// stops go into the saved game as its "[trolleys]" section. It is the game core's
// travel service (core/TravelInterface.h), installed before main.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/TravelInterface.h"

class TorvaSceneNode;

struct TrolleyStop {
  // The last component of the level's path ("bayou" for "game:\levels\bayou").
  std::string level;
  std::string area;
  // Instance name of the trolley critter at the stop.
  std::string trolley;
};

// A stop the map can show: its name as the file writes it, its point in map-picture
// pixels and the texture of its marker.
struct TrolleyMapStop {
  std::string name;
  float x = 0.0f;
  float y = 0.0f;
  std::string sprite;
};

class TrolleyRegistry final : public TravelInterface {
 public:
  // Messages to a trolley's script.
  static constexpr int32_t kMessageArriveWithHero = 22;
  static constexpr const char* kMapFile = "game:\\trolleymap.tdf";

  TrolleyRegistry();
  ~TrolleyRegistry() override;
  TrolleyRegistry(const TrolleyRegistry&) = delete;
  TrolleyRegistry& operator=(const TrolleyRegistry&) = delete;

  static TrolleyRegistry& Get();

  // Registers the stop under its name in lower case, with the last component of the
  // level path; the first registration of a name wins. Refused (false) when a text
  // would break the saved section's lines (see CanSaveText), or the level is not a
  // plain name (see IsPlainLevelName).
  bool AddStop(std::string_view name, std::string_view levelPath, std::string_view area,
               std::string_view trolley);
  // Forgets every discovered stop; an open map closes without travel.
  void ClearStops() override;
  // Reloads the map stops, forgets the discovered stops, then adds one for each
  // child of the "Trolleys" section (matched in any case) with its "level", "area"
  // and "trolley".
  void LoadSaveSection(const TextData& saveData) override;
  // "[trolleys]\n{\n", a block per stop in key order, "}\n".
  void WriteSaveSection(std::string& text) const override;
  void ClearSwingHookTargets() override;

  // Empties the map stops and reads the map file again; a file that does not load
  // leaves the list empty.
  void LoadMapStops();
  bool LoadMapStops(const TextData& file);

  // Pauses the game clock and shows the map screen in the HUD's place.
  void OpenMapScreen();
  // To the named stop: within the current level and area its trolley brings the hero
  // out; anywhere else the level changes with the hero riding to that trolley. The
  // map closes either way. A stop not discovered does nothing.
  void TravelToStop(std::string_view name);
  // Travels to the stop of the current level and area; with none the map just
  // closes and the hero gets his control back, so the screen never keeps him.
  void TravelToBoardingStop();
  // Takes the screen out of the HUD, destroys it and resumes the game clock.
  void CloseMapScreen();

  // The map stops that were discovered, in file order; current is the index of the
  // stop of the current level and area (without regard to case), or -1.
  std::vector<TrolleyMapStop> GetShownStops(int32_t& current) const;
  // The key of the discovered stop of the current level and area; empty for none.
  std::string FindBoardingStop() const;

  size_t GetStopCount() const { return stops_.size(); }
  const std::map<std::string, TrolleyStop>& GetStops() const { return stops_; }
  const std::vector<TrolleyMapStop>& GetMapStops() const { return mapStops_; }
  bool IsMapOpen() const { return mapOpen_; }
  TorvaSceneNode* GetOpenScreen() const { return screen_; }

  // A level name a save may name: no '\', '/', ':' or "..".
  static bool IsPlainLevelName(std::string_view level);
  // Whether the text can stand in the saved section: no ';', '{', '}', ']', line
  // break or comment opener.
  static bool CanSaveText(std::string_view text);

 private:
  bool IsCurrentStop(const TrolleyStop& stop) const;

  std::map<std::string, TrolleyStop> stops_;
  std::vector<TrolleyMapStop> mapStops_;
  TorvaSceneNode* screen_ = nullptr;
  bool mapOpen_ = false;
};
