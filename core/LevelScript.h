#pragma once

// The base of every level's main script and every zone script: timed progress
// hints. Once the zone is entered, each hint waits its minutes of game time and
// then the hero speaks it; message 21 brings the next one at once. The index of
// the next hint is saved with the script's variables, so a reloaded zone goes
// on with the hint after the last one heard.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/TorvaScript.h"

class TextData;

struct ProgressHint {
  std::string text;     // the voice line's name
  int32_t minutes = 0;  // the wait before it
};

class LevelScript : public TorvaScript {
 public:
  // The timed message that brings the next hint.
  static constexpr int32_t kHintTimer = 0;
  // Asks for the next hint at once.
  static constexpr int32_t kNextHintMessage = 21;
  static constexpr const char* kHintsPath = "game://progresshints.tdf";

  // Level mains pass false, zone scripts true (which loads the hints).
  LevelScript(TorvaSceneNode* node, bool useProgressHints);

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // Shows one hint; true when it was shown, so the next one is due. The base
  // has the hero say it.
  virtual bool ShowProgressHint(int32_t index, const ProgressHint& hint);

  // The hints of the current level and zone, from the hints file: the level's
  // section (named by the level path's file name), in it the zone's, and there
  // "hinttime<n>" minutes and "hint<n>" texts from n = 1 until either is missing.
  void LoadProgressHints();

  bool UsesProgressHints() const { return useProgressHints_; }
  bool IsEntered() const { return entered_; }
  int32_t GetHintIndex() const { return hintIndex_; }
  // Skips the hints before `index` (an index already past it stays).
  void RaiseHintIndex(int32_t index) {
    if (index > hintIndex_) hintIndex_ = index;
  }
  const std::vector<ProgressHint>& GetHints() const { return hints_; }

  // "<level>/<zone>" of each zone script with hints on that found none for its zone,
  // with how often; read and cleared by tests.
  using HintMissCounts = std::map<std::string, uint32_t, std::less<>>;
  static constexpr size_t kMaxHintMisses = 256;
  static const HintMissCounts& GetHintMisses() { return HintMisses(); }
  static void ClearHintMisses() { HintMisses().clear(); }

 private:
  static HintMissCounts& HintMisses();
  void ReadProgressHints(std::string_view levelName, std::string_view zoneName);
  bool HasHintLeft() const { return static_cast<size_t>(hintIndex_) < hints_.size(); }
  // The timer for the hint at hintIndex, after its own wait.
  void PostHintTimer();

  bool useProgressHints_ = false;
  bool entered_ = false;
  int32_t hintIndex_ = 0;  // never negative
  std::vector<ProgressHint> hints_;
};
