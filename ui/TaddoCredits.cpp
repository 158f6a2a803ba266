/*
 * Runs the credits from the constructor to Kill. As long as the scroll has an owner, Update keeps
 * the tunes going and reads the skip; an ownerless scroll is the sign that the roll is over, and
 * Update turns to UpdateEnd, which fades the music and then calls Kill. Kill lifts the mute and
 * the music pause set by the constructor and hands control on according to the level. Script and
 * scroll hold plain pointers to each other, so whichever goes first must cut the link.
 */
#include "ui/TaddoCredits.h"

#include <algorithm>

#include "core/CutsceneMusic.h"
#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/ProgressRecords.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/VirtualKeys.h"
#include "player/TaddoCam.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/ScriptRef.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/CreditsScroll.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_SCRIPT(TaddoCredits);

namespace {

// Volume lost per second: a tune at volume 1 is silent after half a second.
constexpr float kMusicFadePerSecond = 2.0f;

float CreditsFrameStep() {
  const InputManager* input = GetEngineInput();
  return input != nullptr ? input->step : 0.0f;
}


// The cutscene stream with a voice that plays, or null.
SoundStreamer* PlayingCutsceneMusic() {
  SoundStreamer* streamer = GetCutsceneMusicStreamer();
  return streamer != nullptr && streamer->IsActive() && streamer->HasVoice() ? streamer : nullptr;
}

bool InShop() {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->currentLevel != nullptr && levels->currentLevel->isShop;
}

}  // namespace

TaddoCredits::TaddoCredits(TorvaSceneNode* node) : TorvaScript(node) {
  // Kill undoes this mute and the pause below; the destructor does not, so a roll has to end
  // through Kill.
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(true, false);
  if (MusicManager* music = MusicManager::Get()) music->Pause();
  if (PlayingCutsceneMusic() == nullptr) StopCutsceneMusic();

  FontManager& fonts = FontManager::Get();
  menuFont_ = fonts.GetFont("menus");
  smallFont_ = fonts.GetFont("pauseCounters");
  // The lines are measured with both fonts, so the fonts must be fetched first.
  BuildLines();
  EnableUpdate();

  // The interface's numbers keep this font for the rest of the run.
  UINode::SetSharedFontName("menus");
  // The scene owns the scroll; without one there is nothing to draw it on.
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
    scroll_ = new CreditsScroll(this, GetUiLayout().height + 1.0f);
    scene->AddNode(scroll_, 0);
  }

  // A button still held from the menu must be let go before it can skip.
  const InputManager* input = GetEngineInput();
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  // With no active device there is nothing to let go of, and the skip is armed at once.
  skipArmed_ = device == nullptr || !(device->IsDown(PadButtonNumber::A) || device->IsDown(PadButtonNumber::Start));

  if (HUDUI* hud = HUDUI::Get()) hud->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

TaddoCredits::~TaddoCredits() {
  // The owner may already be cleared by a skip or by Kill; it is reset here only if it is still
  // this script, so that the scroll keeps no pointer to a deleted one.
  if (scroll_ != nullptr && scroll_->GetOwner() == this) scroll_->SetOwner(nullptr);
  FreeCreditsText();
}

void TaddoCredits::BuildLines() {
  if (GetCreditsText() == nullptr) LoadCreditsText();
  lines_ = ReadCreditsLines(GetCreditsText());
  for (CreditsLine& line : lines_) {
    BitmapFont* font = line.small ? smallFont_ : menuFont_;
    // Without its font a line cannot be measured and keeps the height it came with.
    if (font == nullptr) continue;
    font->SetScale(1.0f, 1.0f);
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureText(line.text.c_str(), &width, &height, false);
    // The font's line advance is the least height, so a line that measures 0 high still takes up
    // room in the roll.
    line.height = std::max(static_cast<int32_t>(height), static_cast<int32_t>(font->GetLineAdvance()));
  }
  // The logo goes in after the text lines, which makes it the last thing in the roll.
  CreditsLine& logo = lines_.emplace_back();
  logo.image = std::make_unique<SpriteImage>();
  logo.image->centred = true;
  logo.image->SetTextureByName("plixlogo");
  logo.height = logo.image->GetHeight();
}

void TaddoCredits::Update() {
  const InputManager* input = GetEngineInput();
  // Blocked input halts the whole script, the music steps and the ending included. Without a
  // scroll it does nothing here and does not end by itself.
  if ((input != nullptr && input->inputBlocked) || scroll_ == nullptr) return;
  if (scroll_->GetOwner() != nullptr) {
    UpdateMusic();
    ReadSkip();
  } else {
    UpdateEnd();
  }
}

void TaddoCredits::UpdateMusic() {
  // The flag drops when no voice plays any more, and the counter then picks what follows: 0 starts
  // the theme, 1 the looping tune, and from 2 on nothing more is started.
  if (tunePlaying_ && PlayingCutsceneMusic() == nullptr) tunePlaying_ = false;
  if (tunePlaying_) return;
  if (tuneCounter_ == 0) {
    PlayCutsceneMusic("creditsTaddoTheme", false);
    StartCutsceneMusic(0.0f);
  } else if (tuneCounter_ == 1) {
    PlayCutsceneMusic("creditsClockPuzzleTune", true);
    StartCutsceneMusic(0.0f);
  } else {
    return;
  }
  ++tuneCounter_;
  tunePlaying_ = true;
}

void TaddoCredits::ReadSkip() {
  const InputManager* input = GetEngineInput();
  if (input == nullptr) return;
  const InputDevice* device = input->GetActiveDevice();
  if (!skipArmed_) {
    skipArmed_ = device == nullptr || !(device->IsDown(PadButtonNumber::A) || device->IsDown(PadButtonNumber::Start));
    // Arming takes up this frame, so a press is looked at from the next Update on at the earliest.
    return;
  }
  const bool pad =
      device != nullptr && (device->WasPressed(PadButtonNumber::A) || device->WasPressed(PadButtonNumber::Start) ||
                            device->WasPressed(PadButtonNumber::B));
  const bool keys = input->KeyWasPressed(platform::VK_SPACE) || input->KeyWasPressed(platform::VK_RETURN) ||
                    input->KeyWasPressed(platform::VK_ESCAPE);
  if (pad || keys || input->GetMenuDirection() == kMenuAccept) {
    PlaySound("frontbutton", 0x800, nullptr, false, 0.0f, 0.0f);
    // This is all a skip does to end the roll: the next Update finds no owner and goes to
    // UpdateEnd.
    scroll_->SetOwner(nullptr);
  }
}

void TaddoCredits::UpdateEnd() {
  if (ending_) {
    // In the shop this waits for the cutscene tune started below; elsewhere there is no new tune
    // to wait for.
    if (IsCutsceneMusicFinished()) Kill();
    return;
  }
  if (SoundStreamer* music = PlayingCutsceneMusic()) {
    // The fade follows the frame time: at 60 frames a second a step takes off about 0.033, so
    // volume 1 lasts some 30 frames.
    const float volume = music->GetVolume() - kMusicFadePerSecond * CreditsFrameStep();
    if (volume <= 0.0f) {
      StopCutsceneMusic();
    } else {
      music->SetVolume(volume);
    }
    return;
  }
  // Reached once no cutscene voice plays. The flag keeps the shop tune from being started, and
  // then faded, by later updates.
  ending_ = true;
  if (InShop()) {
    PlayCutsceneMusic("zumboShopCutscene", false);
    StartCutsceneMusic(0.0f);
  }
}

void TaddoCredits::Kill() {
  // A second call returns here, including one that comes from within the calls below while the
  // first is still at work.
  if (!IsAlive() || killing_) return;
  killing_ = true;
  // Filled only when this roll is the top script of "mainbrain"; in the other cases it stays empty
  // and the last line sends nothing.
  ScriptRef resume;
  if (scroll_ != nullptr) scroll_->SetOwner(nullptr);
  if (MusicManager* music = MusicManager::Get()) music->Resume();
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(false, false);
  lines_.clear();

  LevelManager* levels = LevelManager::Get();
  CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) {
    StopCutsceneMusic();
  } else if (level->isShop) {
    if (scroll_ != nullptr) {
      CreditsScroll* scroll = scroll_;
      // Cleared before the scroll is destroyed, so neither ForgetScroll nor the destructor deals
      // with a node that is gone.
      scroll_ = nullptr;
      scroll->Destroy();
    }
    if (HUDUI* hud = HUDUI::Get()) hud->SetFadeTime(0.25f);
    if (level->levelScript != nullptr) TorvaScript::Deliver(*level->levelScript, this, kMessageCreditsEnded, {});
  } else {
    // The finale pushed the roll onto "mainbrain"; with no such critter, or nothing left
    // under the roll, there is nothing to hand back to.
    CritterManager* critters = GetCritterManager();
    TorvaSceneNode* brain = critters != nullptr ? critters->FindCritter("mainbrain") : nullptr;
    if (brain != nullptr && brain->GetScript() == this) {
      // Popping the roll is its own kill, below.
      resume = ScriptRef(GetScriptBelow());
    } else if (brain != nullptr && brain->GetScript() != nullptr) {
      // Another script is on top of "mainbrain": it is popped, and the one that comes up beneath
      // it is told to resume.
      brain->PopScript();
      if (TorvaScript* top = brain->GetScript()) TorvaScript::Deliver(*top, this, kMessageResume, {});
    }
  }

  if (HUDUI* hud = HUDUI::Get()) hud->DropSubtitle();
  CameraManager* cameras = GetCameraManager();
  if (auto* camera = dynamic_cast<TaddoCam*>(cameras != nullptr ? cameras->FindCamera("taddocam") : nullptr)) {
    camera->ResetBehindTaddo(true);
  }
  TorvaScript::Kill();
  // Sent after the base class's Kill has taken the roll off, so the script below is told to resume
  // when it is no longer covered.
  if (TorvaScript* top = resume.Get()) TorvaScript::Deliver(*top, this, kMessageResume, {});
}
