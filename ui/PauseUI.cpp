/*
 * Runs the pause screen as a small set of pages, with one field choosing what LateUpdate reads and
 * what Render draws. Open copies the current level's names and progress into the widget, and
 * Browse steps through the other areas, with ShowArea copying each one in. The options page is
 * handed to an OptionsMenuGuts that this widget owns and that reports back through
 * OnOptionsClosed. Quit and restart prompts share one confirmation page, whose outcome depends on
 * the callback or target stored when the prompt was opened. Hooks registered under a level or area
 * name can add input and drawing to the main page.
 */
#include "ui/PauseUI.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "core/FontManager.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "render/device/LoadScreen.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/CounterIcons.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"
#include "ui/HelpUI.h"
#include "ui/HudWidgets.h"

namespace {

// Serves as level name, area name and title key at once when there is no level or the level is the
// shop; page hooks are then looked up under it too.
constexpr const char* kShopName = "zumboshop";
// The confirmation pages' texts are centred on this column.
constexpr float kConfirmX = PauseUI::kPanelX + 525.0f;
constexpr float kCounterY = 720.0f;
// The icons' places in the HUD camera's space.
constexpr float kIconY = -0.27f;
constexpr float kIconZ = -3.85f;
// Shared by the page icon and the june bug, since RenderIcons draws just one of the two.
const Vector3 kPageIconSpot(-0.213f, kIconY, kIconZ);
const Vector3 kPowerIconSpot(0.31f, kIconY, kIconZ);
const Vector3 kDustBagIconSpot(0.85f, kIconY, kIconZ);
// A model node's flag: drawn at its textures' own colours. The icons stand in the HUD
// camera's space, where the zone's lights round the world's origin mean nothing.
constexpr uint32_t kIconUnlit = 0x200;

void OpenPauseWidget(UINode& widget) {
  if (auto* pause = dynamic_cast<PauseUI*>(&widget)) pause->Open(true, true);
}

// A static inside the function is built on first use, so a hook can be registered during another
// file's static initialisation. The transparent comparison lets a string_view be looked up without
// building a string.
std::map<std::string, PauseUI::PageHook, std::less<>>& PageHooks() {
  static std::map<std::string, PauseUI::PageHook, std::less<>> hooks;
  return hooks;
}

std::map<std::string, PauseUI::PageInputHook, std::less<>>& PageInputHooks() {
  static std::map<std::string, PauseUI::PageInputHook, std::less<>> hooks;
  return hooks;
}


// Without a GameUI the step is 0, so the arrows' bounce does not advance.
float RealStep() {
  const GameUI* ui = GameUI::Get();
  return ui != nullptr ? ui->frameStep : 0.0f;
}

const char16_t* Text(std::string_view key) { return GetLocalizedStrings().GetString(key, false); }

}  // namespace

TORVA_REGISTER_HUD_WIDGET_OPENER("pause", PauseUI, OpenPauseWidget);

PauseUI::PauseUI() {
  FontManager& fonts = FontManager::Get();
  countersFont_ = fonts.GetFont("pausecounters");
  menusFont_ = fonts.GetFont("menus");
  background_.x = static_cast<int32_t>(kPanelX);
  background_.y = static_cast<int32_t>(kPanelY);
  // The textures are set before the places are worked out, because both x values depend on the
  // arrows' widths.
  leftArrow_.SetTextureByName("arrowLeft");
  rightArrow_.SetTextureByName("arrowRight");
  leftArrow_.x = static_cast<int32_t>(kPanelX + static_cast<float>(leftArrow_.GetWidth()) + 60.0f);
  rightArrow_.x = static_cast<int32_t>(1125.0f + static_cast<float>(rightArrow_.GetWidth()) / 2.0f);
  leftArrow_.y = 410;
  rightArrow_.y = 410;

  auto makeIcon = [this](const char* model, const char* clip, const Vector3& spot) {
    auto* icon = new GatorNode();
    icon->SetModel(counter_icons::FindModel(model));
    counter_icons::PlayClip(icon, clip, true);
    icon->SetFlags(kFlagHidden, true, false);
    icon->SetFlags(kIconUnlit, true, false);
    AddChild(icon);
    icon->SetPosition(spot);
    return icon;
  };
  pageIcon_ = makeIcon("interfacecharmpage_base", "interfacecharmpage_idle", kPageIconSpot);
  juneBugIcon_ = makeIcon("interfacegoldenjunebug_base", "interfacegoldenjunebug_idle", kPageIconSpot);
  powerIcon_ = makeIcon("powericon_base", "powericon_idle", kPowerIconSpot);
  GatorNode* dustBag = makeIcon("dustbag_base", "dustbag_idle", kDustBagIconSpot);
  dustBag->SetAnimationSpeed(0.3f);
  dustBagIcon_ = dustBag;

  // Not added as a child, so nothing reaches it through this node: the widget has to place it,
  // forward Render and LateUpdate to it and destroy it.
  options_ = new OptionsMenuGuts();
  options_->SetPosition(Vector3(kPanelX, kPanelY, 0.0f));
  options_->creditsHidden = true;
  options_->listener = this;
}

PauseUI::~PauseUI() {
  // The menu is no node of any scene: it goes with the next deferred deletion.
  options_->listener = nullptr;
  // The menu can outlive this object until the deferred deletion, so its listener is cleared first
  // and it cannot call back into a destroyed widget.
  options_->Destroy();
}

// Registering a name again replaces its hook, and a null hook removes the entry. The name is
// stored in lower case.
void PauseUI::RegisterPageHook(std::string_view name, PageHook hook) {
  const std::string key = ToLower(name);
  if (hook == nullptr) {
    PageHooks().erase(key);
  } else {
    PageHooks()[key] = hook;
  }
}

PauseUI::PageHook PauseUI::FindPageHook(std::string_view name) {
  // The name is looked up as given, while the keys are lower case: a hook registered as "Ride" is
  // found under "ride" only.
  const auto found = PageHooks().find(name);
  return found != PageHooks().end() ? found->second : nullptr;
}

void PauseUI::RegisterPageInputHook(std::string_view name, PageInputHook hook) {
  const std::string key = ToLower(name);
  if (hook == nullptr) {
    PageInputHooks().erase(key);
  } else {
    PageInputHooks()[key] = hook;
  }
}

PauseUI::PageInputHook PauseUI::FindPageInputHook(std::string_view name) {
  const auto found = PageInputHooks().find(name);
  return found != PageInputHooks().end() ? found->second : nullptr;
}

void PauseUI::Open(bool show, bool subtree) {
  SetFlags(kFlagHidden, !show, subtree);
  // The icons stay out of any scene walk: the page draws them itself.
  for (TorvaSceneNode* icon : {pageIcon_, juneBugIcon_, powerIcon_, dustBagIcon_}) {
    // Opening with the subtree flag has just cleared the hidden flag on the children, so this has
    // to come after it. The check skips an icon that is no longer a live child.
    if (HasLiveChild(icon)) icon->SetFlags(kFlagHidden, true, false);
  }
  if (!show) {
    // The next opening then starts on the main page. Opening leaves the page as it is, so a prompt
    // chosen beforehand stays up.
    page = kPageMain;
    return;
  }
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* current = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (current == nullptr || current->isShop) {
    levelName = kShopName;
    areaName = kShopName;
    progress = AreaProgress();
    shownLevel = 0;
    shownArea = 0;
    levelCount = 0;
    areaCount = 0;
    levelTitle = Text(kShopName);
    areaTitle = levelTitle;
  } else {
    levelName = ToLower(GetFileName(current->levelPath));
    areaName = ToLower(GetFileName(current->areaName));
    // A copy, not a link to the record: progress made after this shows only once Open or ShowArea
    // copies it again.
    progress = levels->FindAreaProgress(levelName, areaName);
    // Both are in the list now: the look-up adds what is missing.
    shownLevel = 0;
    shownArea = 0;
    levelCount = static_cast<int32_t>(levels->levelProgress.size());
    areaCount = 0;
    // Finds the indices that Browse steps from. They stay 0 if no name matches, and the search
    // ends at the first level with the right name.
    for (int32_t i = 0; i < levelCount; ++i) {
      const LevelProgress& level = levels->levelProgress[static_cast<size_t>(i)];
      if (level.name != levelName) continue;
      shownLevel = i;
      areaCount = static_cast<int32_t>(level.areas.size());
      for (int32_t a = 0; a < areaCount; ++a) {
        if (level.areas[static_cast<size_t>(a)].name == areaName) shownArea = a;
      }
      break;
    }
    levelTitle = Text(levelName);
    areaTitle = Text(areaName);
  }
  SetHelpHidden(false);
}

// Hidden on entering the options page and shown again by OnOptionsClosed. Open shows it too,
// whichever page the pause was last left on. Without a HUD or a help widget nothing happens.
void PauseUI::SetHelpHidden(bool hidden) {
  HUDUI* hud = HUDUI::Get();
  if (TorvaSceneNode* help = hud != nullptr ? hud->FindWidget("help") : nullptr) {
    help->SetFlags(kFlagHidden, hidden, true);
  }
}

// The callback decides what a yes does: when set it is called in place of the return to the shop.
// It is overwritten on each call, so the null passed by the main page also clears one left from an
// earlier prompt. A chapter replay gets its own page, which asks without the warning.
void PauseUI::OpenQuitPrompt(QuitCallback callback) {
  const LevelManager* levels = LevelManager::Get();
  page = levels != nullptr && levels->IsChapterReplay() ? kPageQuitReplay : kPageQuit;
  quitCallback = callback;
}

void PauseUI::OpenRestartPrompt(TorvaScript* target, int32_t value) {
  // Held as a reference that is resolved only on confirmation, as the target may be gone by the
  // time the player answers.
  restartTarget = ScriptRef(target);
  restartValue = value;
  page = kPageRestart;
}

void PauseUI::OnOptionsClosed() {
  SetHelpHidden(false);
  page = kPageMain;
}

// Refreshes everything derived from the two shown indices, including areaCount, which the next
// Browse compares against. A bad level index changes nothing; an area index outside the level, as
// when it has no areas, gives empty progress and an empty name.
void PauseUI::ShowArea() {
  const LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || shownLevel < 0 || static_cast<size_t>(shownLevel) >= levels->levelProgress.size()) return;
  const LevelProgress& level = levels->levelProgress[static_cast<size_t>(shownLevel)];
  levelName = level.name;
  areaCount = static_cast<int32_t>(level.areas.size());
  if (shownArea >= 0 && shownArea < areaCount) {
    progress = level.areas[static_cast<size_t>(shownArea)];
    areaName = progress.name;
  } else {
    progress = AreaProgress();
    areaName.clear();
  }
  levelTitle = Text(levelName);
  areaTitle = Text(areaName);
}

void PauseUI::Browse(int direction) {
  const LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->levelProgress.empty() || !HasArrows()) return;
  PlaySound("intpause", 0, nullptr, false, 0.0f, 0.0f);
  const auto levelTotal = static_cast<int32_t>(levels->levelProgress.size());
  auto areasOf = [&](int32_t level) {
    return static_cast<int32_t>(levels->levelProgress[static_cast<size_t>(level)].areas.size());
  };
  if (direction > 0) {
    ++shownArea;
    // Past the last area the next level begins at its first: with 3 areas, area 2 steps to 3 and
    // wraps to 0. The level wraps as well, so with 4 levels, level 3 goes to (3 + 1) % 4 = 0. With
    // a single level only the area wraps.
    if (shownArea >= areaCount) {
      shownArea = 0;
      if (levelCount > 1) shownLevel = (shownLevel + 1) % levelTotal;
    }
    rightArrowPhase = 0.0f;
  } else {
    --shownArea;
    if (shownArea < 0) {
      // Adding the total before the remainder keeps the index from going negative: from level 0 of
      // 4, (0 + 4 - 1) % 4 = 3.
      if (levelCount > 1) shownLevel = (shownLevel + levelTotal - 1) % levelTotal;
      // Counted from the list, because areaCount still belongs to the level just left until
      // ShowArea runs. The lower bound keeps the index at 0 for a level without areas.
      shownArea = std::max(areasOf(shownLevel) - 1, 0);
    }
    leftArrowPhase = 0.0f;
  }
  ShowArea();
}

void PauseUI::UpdateMusic() {
  const HUDUI* hud = HUDUI::Get();
  const bool open = hud != nullptr && hud->pauseOpen;
  // Half volume while paused, but full on the options page, so the music slider is heard at its
  // real level. An option of 0.75 plays at 0.375 on the main page.
  const float scale = open && page != kPageOptions ? 0.5f : 1.0f;
  // Volume is set only when the scale changes. Setting it on each frame would override other
  // changes to the sound level.
  if (scale == appliedMusicScale) return;
  appliedMusicScale = scale;
  // The sound level only: the player's option keeps its value.
  SetMusicVolume(GetGameOptions().musicVolume * scale);
}

void PauseUI::LateUpdate() {
  HUDUI* hud = HUDUI::Get();
  // While the HUD has a modal up the whole update stops here, the music and the page's input
  // included.
  if (hud != nullptr && hud->modalKind != 0) return;
  options_->SetPosition(Vector3(kPanelX, kPanelY, 0.0f));
  UINode::LateUpdate();
  // Comes before the test for an open pause, so that closing the pause brings the music back to
  // full volume.
  UpdateMusic();
  if (hud == nullptr || !hud->pauseOpen) return;
  InputManager* input = GetEngineInput();
  if (input == nullptr) return;
  const InputDevice* device = input->GetActiveDevice();
  // The page is chosen once per update, so a press that changes it is not also read by the new
  // page in the same frame.
  switch (page) {
    case kPageMain:
      UpdateMainPage(*input, device, RealStep());
      break;
    case kPageOptions:
      options_->LateUpdate();
      break;
    case kPageQuit:
    case kPageQuitReplay:
    case kPageRestart:
      UpdateConfirmPage(*input, device);
      break;
    default:
      break;
  }
}

void PauseUI::UpdateMainPage(InputManager& input, const InputDevice* device, float dt) {
  // A ride's page reads its input here, once a frame, whether or not it is drawn; the
  // first name with a hook has it, as with the drawing.
  for (const std::string* name : {&levelName, &areaName}) {
    if (PageInputHook hook = FindPageInputHook(*name); hook != nullptr) {
      hook(*this);
      break;
    }
  }
  // The ride opened a confirmation: the main page's keys wait for the next frame.
  if (page != kPageMain) return;
  // The arrow shrinks and recovers over half a sine wave: scale 1 at phase 0, 0.75 at pi / 2 and 1
  // again at pi.
  if (leftArrowPhase >= 0.0f) leftArrow_.scaleX = leftArrow_.scaleY = 1.0f - 0.25f * std::sin(leftArrowPhase);
  if (rightArrowPhase >= 0.0f) rightArrow_.scaleX = rightArrow_.scaleY = 1.0f - 0.25f * std::sin(rightArrowPhase);

  // One action per frame, with quitting first, then right, left and options. The null callback
  // means that a yes on the prompt returns to the shop.
  if (ButtonWasPressed(device, PadButtonNumber::Y) || input.KeyWasPressed(HelpUI::GetQuitKey())) {
    PlayFrontButton();
    OpenQuitPrompt(nullptr);
  } else if (ButtonWasPressed(device, PadButtonNumber::DPadRight) || input.KeyWasPressed(platform::VK_RIGHT)) {
    Browse(1);
  } else if (ButtonWasPressed(device, PadButtonNumber::DPadLeft) || input.KeyWasPressed(platform::VK_LEFT)) {
    Browse(-1);
  } else if (ButtonWasPressed(device, PadButtonNumber::X) || input.KeyWasPressed(HelpUI::GetOptionsKey())) {
    page = kPageOptions;
    PlayFrontButton();
    SetHelpHidden(true);
  }

  // Stepped after the keys, so an arrow pressed in this frame gets its first step at once. A
  // negative phase means that the arrow is at rest.
  for (float* phase : {&leftArrowPhase, &rightArrowPhase}) {
    counter_icons::StepBounce(*phase, 6.0f * std::numbers::pi_v<float>, std::numbers::pi_v<float>, dt);
  }
  // Restores the exact size when a bounce ends, as the last sine value need not have brought it
  // back to 1.
  if (leftArrowPhase < 0.0f) leftArrow_.scaleX = leftArrow_.scaleY = 1.0f;
  if (rightArrowPhase < 0.0f) rightArrow_.scaleX = rightArrow_.scaleY = 1.0f;
}

void PauseUI::UpdateConfirmPage(InputManager& input, const InputDevice* device) {
  const int command = input.GetMenuDirection();
  const bool confirm = ButtonWasPressed(device, PadButtonNumber::A) || input.KeyWasPressed(platform::VK_RETURN) ||
                       command == kMenuAccept;
  // Accept wins when both are pressed in the same frame.
  const bool back = !confirm && (ButtonWasPressed(device, PadButtonNumber::B) || input.KeyWasPressed(platform::VK_ESCAPE) ||
                                 command == kMenuBack);
  if (back) {
    PlayFrontButton();
    // The stored callback or restart target is left in place; the next prompt of that kind
    // overwrites it.
    page = kPageMain;
    return;
  }
  if (!confirm) return;
  if (page == kPageRestart) {
    PlayFrontButton();
    page = kPageMain;
    // The pause closes before the message is sent, so the target handles the restart with the
    // pause's holds already released. The stored value goes out as the message number.
    if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
    if (TorvaScript* target = restartTarget.Get()) target->HandleMessage(GetScript(), restartValue, MessageArgument());
    return;
  }
  // Stopping the sounds comes before PlayFrontButton, so the button's own sound is not caught by
  // it.
  if (SoundManager* sounds = SoundManager::Instance()) sounds->StopAllSoundNodes();
  PlayFrontButton();
  // The pause holds the game clock, the hero's control, the mute and the music: the level
  // that comes next must not start with them held.
  if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
  if (quitCallback != nullptr) {
    quitCallback();
  } else if (LevelManager* levels = LevelManager::Get()) {
    levels->ReturnToShopLevel(nullptr);
  }
}

void PauseUI::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud == nullptr || !hud->pauseOpen) return;
  switch (page) {
    case kPageMain:
      RenderMainPage();
      break;
    case kPageOptions:
      options_->Render(Matrix4());
      break;
    case kPageQuit:
    case kPageQuitReplay:
    case kPageRestart:
      RenderConfirmPage();
      break;
    default:
      break;
  }
}

void PauseUI::RenderMainPage() {
  // The confirmation page uses the same flag, so whichever of the two is drawn first reads the
  // picture for both.
  ShowKeptPicture(background_, "pauseScreenBackground", backgroundRead_);
  background_.Draw();
  if (HasArrows()) {
    leftArrow_.Draw();
    rightArrow_.Draw();
  }
  if (countersFont_ != nullptr && menusFont_ != nullptr) {
    struct Title {
      const std::u16string* text;
      float scale;
      float y;
    };
    for (const Title& title : {Title{&levelTitle, 0.8f, 337.5f}, Title{&areaTitle, 1.0f, 382.5f}}) {
      float width = 0.0f;
      float height = 0.0f;
      countersFont_->SetScale(1.0f, 1.0f);
      countersFont_->MeasureText(title.text->c_str(), &width, &height, false);
      menusFont_->SetScale(title.scale, title.scale);
      menusFont_->DrawText(kPanelX + (1024.0f - width) / 2.0f, title.y, kOpaqueWhite, title.text->c_str(), 0, 0.0f);
    }
    // The fonts come from the FontManager and are shared, so the title's scale is not left behind
    // for the next user.
    menusFont_->SetScale(1.0f, 1.0f);
  }
  for (const std::string* name : {&levelName, &areaName}) {
    // A drawing hook that returns true replaces the counters and icons. One that returns false
    // lets the area's hook have its turn and then the normal drawing, unlike input, where the
    // first hook found ends the search.
    if (PageHook hook = FindPageHook(*name); hook != nullptr && hook(*this)) return;
  }
  RenderCounters();
  RenderIcons();
}

void PauseUI::RenderIcons() {
  RenderContext* context = GetRenderContext();
  // The models need depth testing among their own parts. The former setting is put back at the end
  // for whatever is drawn next.
  const bool depthTest = context != nullptr && context->SetDepthTest(true);
  counter_icons::DrawHudModel(CounterShowsJuneBug() ? juneBugIcon_ : pageIcon_, kPageIconSpot);
  counter_icons::DrawHudModel(dustBagIcon_, kDustBagIconSpot);
  counter_icons::DrawHudModel(powerIcon_, kPowerIconSpot);
  if (context != nullptr) context->SetDepthTest(depthTest);
}

void PauseUI::RenderCounters() {
  if (countersFont_ == nullptr) return;
  countersFont_->SetScale(1.0f, 1.0f);
  const uint32_t centred = BitmapFont::kAlignCentre;
  countersFont_->DrawText(kPanelX + 170.0f, kCounterY, kOpaqueWhite,
                          FormatWideString("%d/%d", progress.ClustersFound, progress.ClustersRemaining).c_str(),
                          centred, 0.0f);
  countersFont_->DrawText(kPanelX + 512.0f + middleCounterOffset, kCounterY, kOpaqueWhite,
                          FormatWideString("%d/%d", progress.WhammysFound, progress.WhammysRemaining).c_str(),
                          centred, 0.0f);
  countersFont_->DrawText(kPanelX + 1024.0f - 175.0f, kCounterY, kOpaqueWhite, GetPageCounterText().c_str(), centred,
                          0.0f);
}

bool PauseUI::CounterShowsJuneBug() const {
  // Asking for at least one page found keeps an area with 0 found and 0 remaining on the page
  // icon. PagesUI makes the same choice for its number, so the two rules should change together.
  return progress.JuneBugsFound != 0 || (progress.PagesFound > 0 && progress.PagesRemaining == 0);
}

std::u16string PauseUI::GetPageCounterText() const {
  // Once every page is found the counter stands for the golden june bug.
  if (progress.JuneBugsFound != 0) return u"1/1";
  // Reached only while the bug is still to be found, since the line above has dealt with a found
  // one.
  if (CounterShowsJuneBug()) return u"0/1";
  // The second number is what is left, not the total: 3 found out of 8 reads 3/5.
  return FormatWideString("%d/%d", progress.PagesFound, progress.PagesRemaining);
}

void PauseUI::RenderConfirmPage() {
  ShowKeptPicture(background_, "pauseScreenBackground", backgroundRead_);
  background_.Draw();
  if (countersFont_ == nullptr) return;
  countersFont_->SetScale(1.0f, 1.0f);
  const float h = countersFont_->GetFontHeight();
  const uint32_t centred = BitmapFont::kAlignCentre;
  float y = kPanelY + 112.0f;
  // The warning is left out for a chapter replay, and the question then moves up into its place.
  // Otherwise the question starts 2.5 font heights lower, which is 100 for a height of 40.
  if (page == kPageQuit || page == kPageRestart) {
    countersFont_->DrawText(kConfirmX, y, kOpaqueWhite, Text("quitwarning"), centred, 900.0f);
    y += 2.5f * h;
  }
  const char* question = "quit";
  if (page == kPageRestart) {
    question = "oktorestart";
  } else if (page == kPageQuit && quitCallback != nullptr) {
    // A quit with its own callback does not go to the shop, so it asks a different question. A
    // replay keeps the plain one even when a callback is set.
    question = "quitzone";
  }
  countersFont_->DrawText(kConfirmX, y, kOpaqueWhite, Text(question), centred, 0.0f);
  y += page == kPageRestart ? 2.0f * h : 2.0f * h + 20.0f;
  countersFont_->DrawText(kConfirmX, y, kOpaqueWhite, Text("yesno"), centred, 0.0f);
}

// Only chooses the page and stores the callback: the prompt is drawn and answered while the HUD's
// pause is open. Without a pause widget the request is dropped.
void HUDUI::OpenQuitPrompt(void (*callback)()) {
  if (auto* pause = dynamic_cast<PauseUI*>(FindUiWidget("pause"))) pause->OpenQuitPrompt(callback);
}

void HUDUI::OpenRestartPrompt(TorvaScript* target, int32_t value) {
  if (auto* pause = dynamic_cast<PauseUI*>(FindUiWidget("pause"))) pause->OpenRestartPrompt(target, value);
}
