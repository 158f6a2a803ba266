#include "core/LevelScript.h"

#include <memory>
#include <string_view>

#include "core/CurrentLevelSource.h"
#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

// While the screen fades, a due hint waits this long and is tried again.
constexpr float kFadeRetrySeconds = 10.0f;
constexpr float kNextHintSeconds = 0.1f;

// By the child's own name, ignoring case: a zone name is a name, not a path.
const TextData* FindChild(const TextData& section, std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string wanted = ToLower(name);
  for (const auto& child : section.GetChildren()) {
    if (ToLower(child->GetName()) == wanted) return child.get();
  }
  return nullptr;
}

}  // namespace

LevelScript::LevelScript(TorvaSceneNode* node, bool useProgressHints)
    : TorvaScript(node), useProgressHints_(useProgressHints) {
  if (useProgressHints_) LoadProgressHints();
}

LevelScript::HintMissCounts& LevelScript::HintMisses() {
  static HintMissCounts misses;
  return misses;
}

void LevelScript::LoadProgressHints() {
  const CurrentLevelSource& level = CoreServices::GetCurrentLevel();
  const std::string levelName = GetFileName(level.GetLevelPath());
  ReadProgressHints(levelName, level.GetZoneName());
  if (!hints_.empty()) return;
  // A zone script with hints on that finds none for its zone misses them, as a
  // look-up of a missing text does.
  HintMissCounts& misses = HintMisses();
  const std::string key = levelName + "/" + level.GetZoneName();
  if (auto it = misses.find(key); it != misses.end()) {
    ++it->second;
  } else if (misses.size() < kMaxHintMisses) {
    misses.emplace(key, 1u);
  }
}

void LevelScript::ReadProgressHints(std::string_view levelName, std::string_view zoneName) {
  const std::unique_ptr<TextData> file = TextData::CreateFromFile(kHintsPath);
  if (file == nullptr || !file->IsLoaded()) return;
  const TextData* levelSection = FindChild(*file, levelName);
  if (levelSection == nullptr) return;
  const TextData* zone = FindChild(*levelSection, zoneName);
  if (zone == nullptr) return;
  // Ends at the first missing pair; a file has only so many keys.
  for (int n = 1;; ++n) {
    const int32_t minutes = zone->GetInt(FormatString("hinttime%i", n), 0);
    // A negative wait ends the list as 0 does: it is no wait at all.
    if (minutes <= 0) break;
    std::string text = zone->GetString(FormatString("hint%i", n), "");
    if (text.empty()) break;
    hints_.push_back({std::move(text), minutes});
  }
}

void LevelScript::PostHintTimer() {
  PostTimedMessage(kHintTimer, static_cast<float>(hints_[static_cast<size_t>(hintIndex_)].minutes) * 60.0f, false);
}

void LevelScript::OnEnter(TorvaSceneNode*) {
  if (entered_) return;
  entered_ = true;
  if (!useProgressHints_) return;
  CancelTimedMessage(kHintTimer);
  if (HasHintLeft()) PostHintTimer();
}

void LevelScript::OnExit(TorvaSceneNode*) {
  if (!entered_) return;
  entered_ = false;
  if (useProgressHints_) CancelTimedMessage(kHintTimer);
}

void LevelScript::HandleMessage(TorvaScript*, int32_t number, MessageArgument) {
  if (number != kNextHintMessage || !useProgressHints_) return;
  CancelTimedMessage(kHintTimer);
  if (HasHintLeft()) PostTimedMessage(kHintTimer, kNextHintSeconds, false);
}

void LevelScript::OnTimer(int32_t id) {
  if (id != kHintTimer || !HasHintLeft()) return;
  if (CoreServices::GetHud().IsScreenFadeActive()) {
    PostTimedMessage(kHintTimer, kFadeRetrySeconds, false);
    return;
  }
  // A copy: a derived script may reload its hints while it shows one.
  const ProgressHint hint = hints_[static_cast<size_t>(hintIndex_)];
  if (ShowProgressHint(hintIndex_, hint)) ++hintIndex_;
  // When it was not shown, the same hint comes again after its own wait.
  if (HasHintLeft()) PostHintTimer();
}

bool LevelScript::ShowProgressHint(int32_t, const ProgressHint& hint) {
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return true;
}

void LevelScript::LoadVariables(const TextData& section) {
  TorvaScript::LoadVariables(section);
  // A negative index from a damaged file would reach before the first hint.
  const int32_t index = section.GetInt("progresshintlevel", 0);
  hintIndex_ = index < 0 ? 0 : index;
}

std::string LevelScript::SaveVariables() {
  return TorvaScript::SaveVariables() + FormatString("\t\tprogresshintlevel=%i;\n", hintIndex_);
}
