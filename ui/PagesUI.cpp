/*
 * Keeps the on-screen tally of pages in step with the loaded area's record. A collected message
 * only launches an icon that flies towards the counter and brings the widget on. The count changes
 * later, on the arrived message, which raises the widget's own count and the area's record
 * together and restarts the number's bounce. Render takes its number and icon from the record at
 * each draw, so the script must update the record before the next draw.
 */
#include "ui/PagesUI.h"

#include <numbers>

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "shared/MysteryBoxMain.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("pages", PagesUI);

namespace {

const Vector3 kRestingSpot(-1.7f, -0.22f, kIconDepth);

// The loaded area's progress record; null between levels.
AreaProgress* CurrentProgress() {
  LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->currentLevel != nullptr ? &levels->currentLevel->progress : nullptr;
}

// Run at the start and again whenever a clip finishes, so the one-off bump and appear clips fall
// back to idling.
void PlayIdleClips(PagesUI& widget) {
  PlayClip(LiveIcon(widget, widget.pageIcon), "interfacecharmpage_idle", true);
  PlayClip(LiveIcon(widget, widget.boxIcon), "interfacemysterybox_idle", true);
  PlayClip(LiveIcon(widget, widget.bugIcon), "interfacegoldenjunebug_idle", true);
}

}  // namespace

PagesUI::PagesUI() {
  SetFlyInOffset(Vector3(450.0f, 0.0f, 0.0f));
  pageIcon = SpawnRestingIcon("UIPageIcon", "interfacecharmpage_base", "interfacecharmpage_idle", kRestingSpot, this);
  boxIcon = SpawnRestingIcon("UIBoxIcon", "interfacemysterybox_base", "interfacemysterybox_idle", kRestingSpot, this);
  bugIcon = SpawnRestingIcon("UIBugIcon", "interfacegoldenjunebug_base", "interfacegoldenjunebug_idle", kRestingSpot,
                             this);
  // Only a starting value for the widget's own tally: the number drawn comes from the record.
  if (const AreaProgress* progress = CurrentProgress()) count = progress->PagesFound;
  AttachScript(new PagesUIMain(this));
}

PagesUI::~PagesUI() = default;

int32_t PagesUI::ShownCount(const AreaProgress& progress) {
  if (progress.JuneBugsFound != 0) return 1;
  // The test for pages found keeps an area with 0 found and 0 remaining out of the finished case,
  // so ShowsPageIcon still gives it the page icon.
  if (progress.PagesFound > 0 && progress.PagesRemaining == 0) return 0;
  return progress.PagesFound;
}

bool PagesUI::ShowsPageIcon(const AreaProgress& progress) {
  return progress.PagesFound == 0 || progress.PagesRemaining > 0;
}

void PagesUI::Render(const Matrix4& /*world*/) {
  if (remainingTime < 0.0f) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  // The node's offset is scaled by a hundredth and mirrored: at x 450 the model stands at -4.5 -
  // 1.7 = -6.2, while the number below shifts by the full 450.
  const Vector3 spot(at.x * -0.01f - 1.7f, at.y * -0.01f - 0.12f, kIconDepth);
  const AreaProgress* progress = CurrentProgress();
  // A default record stands in between levels, so the choices below need no null check.
  const AreaProgress none;
  const AreaProgress& shown = progress != nullptr ? *progress : none;
  // The june bug's icon is kept in place with the others but not drawn here.
  if (Critter* bug = LiveIcon(*this, bugIcon)) bug->SetPosition(spot);
  DrawHudModel(LiveIcon(*this, ShowsPageIcon(shown) ? pageIcon : boxIcon), spot);
  DrawNumber(ShownCount(shown), screen.safeLeft + screen.safeWidth + at.x - 96.0f, screen.safeTop + at.y + 516.0f,
             numberScale, 0xFFFFFFFFu, 6);
}

PagesUIMain::PagesUIMain(TorvaSceneNode* node) : UIMain(node) {
  EnableUpdate();
  // The widget attaches this script after spawning its icons, so the clips have models to play on.
  if (PagesUI* widget = GetWidget()) PlayIdleClips(*widget);
}

PagesUI* PagesUIMain::GetWidget() const { return dynamic_cast<PagesUI*>(GetNode()); }

void PagesUIMain::Update() {
  StepBounce(bouncePhase, 4.0f * std::numbers::pi_v<float>, 7.0f * std::numbers::pi_v<float> / 4.0f, UiStep());
  if (PagesUI* widget = GetWidget()) {
    widget->numberScale = NumberBounceScale(bouncePhase);
  }
}

void PagesUIMain::OnAnimationFinished() {
  if (PagesUI* widget = GetWidget()) PlayIdleClips(*widget);
}

void PagesUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  PagesUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageCollected:
      // A message without a position is dropped: no icon flies and the widget is not brought on.
      if (argument.PointsTo<Vector3>()) {
        SpawnFlyingIcon("UIPage", "interfacecharmpage_base", ProjectToHud(*argument.As<const Vector3>()), this);
        widget->FlyOn();
      }
      break;
    case kMessageIconArrived: {
      widget->FlyOn();
      ++widget->count;
      // Zero starts the bounce afresh, even when an earlier page's is still running.
      bouncePhase = 0.0f;
      AreaProgress* progress = CurrentProgress();
      if (progress != nullptr) {
        ++progress->PagesFound;
        --progress->PagesRemaining;
      }
      if (Taddo* hero = FindHeroTaddo()) hero->ReportPagePercent();
      AddArrivalEffect(widget, "interface_getpage", Vector3(-1.7f, 0.02f, kIconDepth), 1.0f);
      PlayClip(LiveIcon(*widget, widget->pageIcon), "interfacecharmPage_bump", false);
      // Tested after the decrement, so the last page itself sets this off: 7 found and 1 remaining
      // become 8 and 0.
      if (progress != nullptr && progress->PagesRemaining <= 0) {
        MysteryBoxMain::SendToBoxes(this, MysteryBoxMain::kMessageAppear);
        PlayClip(LiveIcon(*widget, widget->boxIcon), "interfacemysterybox_appear", false);
      }
      break;
    }
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
