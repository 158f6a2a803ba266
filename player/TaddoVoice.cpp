// The hero's voice lines and quips, and the quip and idle bags of the level.

#include <memory>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaScript.h"
#include "scene/WaveAsset.h"

namespace {

// Dialogue that tells the script when it ends.
constexpr uint32_t kVoiceLineFlags = SoundFlags::kDialogue | SoundFlags::kNotify;
// No kNotify, unlike a voice line: nothing here waits for the end of a quip.
constexpr uint32_t kQuipFlags = SoundFlags::kDialogue;
// Indexed by quip kind, so the order must match the chances in MaybeSayQuip as well as the kQuip
// values.
constexpr const char* kQuipKinds[] = {"damage", "pickup", "resurrect", "monsterkilled"};

bool Playing(const SoundNode* node) { return node != nullptr && node->IsPlaying(); }

// Destroys the node once it has stopped playing.
void DropFinished(SoundNode*& node) {
  if (node == nullptr || node->IsPlaying()) return;
  node->Destroy();
  node = nullptr;
}

float Length(const SoundNode& node) {
  const AssetHandle<WaveAsset> wave = node.GetAsset();
  return wave ? wave->duration : 0.0f;
}

// The level's "taddo" block of the damage file, or null.
const TextData* HeroSection(const TextData* damage, const std::string& levelPath) {
  if (damage == nullptr || !damage->IsLoaded()) return nullptr;
  const std::string levelName = GetFileName(levelPath);
  const TextData* level = levelName.empty() ? nullptr : damage->FindSection(levelName, true);
  // The result points into the file's data, so a caller must keep its shared pointer for as long
  // as it uses the section.
  return level != nullptr ? level->FindSection("taddo", true) : nullptr;
}

}  // namespace

bool Taddo::IsSpeaking() const { return Playing(voiceLineSound) || Playing(quipSound); }

void Taddo::QueueVoiceLine(const std::string& cue, const std::string& hintKey) {
  voiceLines.Queue(cue, hintKey, Playing(voiceLineSound) ? voiceLineSound->GetName() : std::string());
}

void Taddo::ClearVoiceQueue() { voiceLines.Clear(IsSpeaking(), GetGlobals().taddoQuietTime); }

void Taddo::StopVoiceLine() {
  if (!Playing(voiceLineSound)) return;
  // The name is copied before the node is destroyed, and the pointer is cleared before the top
  // script hears of the end. A script that asks IsSpeaking in OnSoundFinished thus no longer
  // counts this line.
  const std::string cue = voiceLineSound->GetName();
  voiceLineSound->Stop(0.0f);
  voiceLineSound->Destroy();
  voiceLineSound = nullptr;
  CoreServices::GetGameUi().DropSubtitle();
  if (TorvaScript* top = GetScript()) top->OnSoundFinished(cue);
}

void Taddo::UpdateVoiceLines(float frameTime) {
  // Finished nodes go first, because a new line below overwrites voiceLineSound and the old node
  // would never be destroyed.
  DropFinished(voiceLineSound);
  DropFinished(quipSound);
  VoiceLine line;
  if (!voiceLines.Step(frameTime, IsSpeaking(), GetGlobals().taddoQuietTime, line)) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  if (SoundNode* sound = CreateSoundNode(line.cue, kVoiceLineFlags, this, true)) {
    sound->Play();
    voiceLineSound = sound;
    if (sound->IsPlaying()) ui.QueueSubtitle(line.cue, Length(*sound));
  }
  // Outside the sound's block: the hint appears even when no sound node could be created.
  if (!line.hintKey.empty()) {
    ui.ClearOnScreenText(false);
    ui.AddOnScreenText(line.hintKey, 0);
  }
}

bool Taddo::MaybeSayQuip(int32_t kind) {
  if (kind < kQuipDamage || kind > kQuipMonsterKilled) return false;
  if (!quipsEnabled || voiceLines.quietTime > 0.0f) return false;
  DropFinished(quipSound);
  // Only a voice line holds a quip back here; a quip still playing is replaced further down.
  if (Playing(voiceLineSound)) return false;

  const Globals& globals = GetGlobals();
  const int32_t chances[] = {globals.taddoQuipChanceDamage, globals.taddoQuipChancePickup,
                             globals.taddoQuipChanceResurrect, globals.taddoQuipChanceMonsterKilled};
  const int32_t chance = chances[kind];
  std::deque<SoundHandle>& bag = quips[kind];
  // Scales the draw to 0 to 99: 32768 gives 50 and 65534, the largest remainder, gives 99. A
  // chance of 25 thus passes on rolls 0 to 24, and 100 passes on every roll.
  const int32_t roll = static_cast<int32_t>(static_cast<uint64_t>(NextRandom() % 65535u) * 100u / 65535u);
  SoundHandle sound;
  // A chance of zero or an empty bag silences even the forced resurrection quip, and leaves it
  // forced for a later try.
  if (chance != 0 && !bag.empty()) {
    if (kind == kQuipResurrect) {
      // The first resurrection of a level always says something.
      if (resurrectQuipForced || roll < chance) sound = TakeNextShuffledHandle(bag);
      resurrectQuipForced = false;
    } else if (roll < chance) {
      sound = TakeNextShuffledHandle(bag);
    }
  }
  if (!sound) return false;

  if (quipSound != nullptr) quipSound->Destroy();
  quipSound = CreateSoundNodeForAsset(sound, "quip", kQuipFlags, this, true);
  if (quipSound != nullptr) quipSound->Play();
  // Starts the quiet time that blocks the next quip at the top of this method, even if no node was
  // made.
  voiceLines.quietTime = globals.taddoQuietTime;
  // The subtitle key is the bare file name: a sound "hero/ouch.wav" gives "ouch".
  CoreServices::GetGameUi().QueueSubtitle(StripExtension(GetFileName(sound->name)), sound->duration);
  return true;
}

void Taddo::LoadQuipLists(const std::string& levelPath) {
  const std::shared_ptr<const TextData> damage = TextData::ReadShared("game://damage.tdf");
  const TextData* hero = HeroSection(damage.get(), levelPath);
  const TextData* lists = hero != nullptr ? hero->FindSection("quips", true) : nullptr;
  SoundManager* sounds = SoundManager::Instance();
  for (int32_t kind = kQuipDamage; kind <= kQuipMonsterKilled; ++kind) {
    std::deque<SoundHandle>& bag = quips[kind];
    const TextData* list = lists != nullptr ? lists->FindSection(kQuipKinds[kind], true) : nullptr;
    if (list != nullptr && sounds != nullptr) {
      for (const TextDataValue* value : list->GetValues()) {
        // Value names match in any case; a sound that cannot be fetched is left out, so the bag
        // gets no empty handle.
        if (ToLower(value->GetName()) != "quip") continue;
        if (SoundHandle sound = sounds->Get(value->GetText())) bag.push_back(sound);
      }
    }
    ShuffleHandles(bag);
  }
}

void Taddo::LoadIdleLists(const std::string& levelPath) {
  const std::shared_ptr<const TextData> damage = TextData::ReadShared("game:\\damage.tdf");
  const TextData* hero = HeroSection(damage.get(), levelPath);
  const TextData* idles = hero != nullptr ? hero->FindSection("idles", true) : nullptr;
  // Without the block the three idle bags keep what they hold.
  if (idles == nullptr) return;
  if (const TextData* list = idles->FindSection("damage", true)) LoadAnimationList(*list, "idle", injuredIdles);
  if (const TextData* list = idles->FindSection("back", true)) LoadAnimationList(*list, "idle", backIdles);
  if (const TextData* list = idles->FindSection("any", true)) LoadAnimationList(*list, "idle", anyIdles);
}
