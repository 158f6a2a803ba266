/*
 * Drives a four-state spin-up and spin-down whose current speed is read back from the model
 * instead of being stored in the script. Messages choose a state, SetState prepares the model, the
 * sound and the updates, and Update moves the speed until it reaches 1 or 0 and then enters the
 * running or still state. Because the model holds the speed, a stop in the middle of a spin-up
 * continues from the speed reached.
 */
#include "levels/carnival/GeneratorMain.h"

#include <initializer_list>
#include <limits>

#include "foundation/TextData.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "levels/common/PlaySoundOnNode.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/WaveAsset.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(GeneratorMain);

namespace {

// The first of the names the sound cache holds: the carnival's own sound, else the one
// the scare house brings.
AssetHandle<WaveAsset> GeneratorFirstSound(std::initializer_list<const char*> names) {
  SoundManager* sounds = SoundManager::Instance();
  if (sounds == nullptr) return {};
  for (const char* name : names) {
    if (AssetHandle<WaveAsset> sound = sounds->Get(name)) return sound;
  }
  return {};
}

}  // namespace

GeneratorMain::GeneratorMain(TorvaSceneNode* node)
    : CritterMain(node), activeClip(FindHeroClip("generator_active")), runSound(node) {}

GeneratorMain::~GeneratorMain() = default;

GatorNode* GeneratorMain::GetModelNode() const { return dynamic_cast<GatorNode*>(GetNode()); }

float GeneratorMain::CurrentSpeed() const {
  GatorNode* model = GetModelNode();
  if (model == nullptr) return 0.0f;
  if (model->GetAnimation()) return model->GetAnimationSpeed();
  // Axis 0 is enough, since WriteSpeed gives both axes the same value.
  return model->GetUVScrollScale(0);
}

void GeneratorMain::WriteSpeed(float speed) {
  GatorNode* model = GetModelNode();
  if (model == nullptr) return;
  if (AnimationInstanceRef primary = model->GetAnimation()) {
    primary->SetSpeed(speed);
  }
  model->SetUVScrollScale(speed, speed);
}

void GeneratorMain::Activate() { Deliver(*this, this, kMessageStart, MessageArgument()); }

void GeneratorMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageStart: {
      // A repeated start must not play the start sound or replace the run loop again; a start
      // during spin-down is accepted.
      if (state == kStateSpinningUp || state == kStateRunning) return;
      PlaySoundOnNode(GetNode(), GeneratorFirstSound({"chm_genact", "css_genact"}), SoundFlags::kNotify, true, 0.0f,
                      0.0f);
      SetState(kStateSpinningUp);
      return;
    }
    case kMessageStop:
      if (state == kStateStill || state == kStateSpinningDown) return;
      SetState(kStateSpinningDown);
      return;
    case kMessageSetSpinTime:
      if (!argument.PointsTo<float>()) return;
      // A negative time would run the speed away from the range; it counts as no time.
      spinTime = argument.Read<float>(spinTime);
      // The negated test also turns NaN into 0, which a plain "less than zero" test would let
      // through.
      if (!(spinTime > 0.0f)) spinTime = 0.0f;
      return;
    default:
      return;
  }
}

void GeneratorMain::LoadVariables(const TextData& section) { SetState(section.GetInt("state", kStateStill)); }

void GeneratorMain::SetState(int32_t newState) {
  GatorNode* model = GetModelNode();
  if (newState == kStateStill) {
    if (model != nullptr) {
      // Updates are not switched off here; the next Update sees the still state and disables
      // itself.
      model->SetAnimationSpeed(0.0f);
      model->SetUVScrollScale(0.0f, 0.0f);
    }
  } else if (newState == kStateSpinningUp || newState == kStateRunning || newState == kStateSpinningDown) {
    if (newState == kStateSpinningUp) {
      // One run loop at a time: a loop left from an earlier spin-up goes.
      if (SoundNode* previous = runSound.Get()) previous->Destroy();
      // Cleared before the node test, so the link is empty when no new loop is made.
      runSound = nullptr;
      if (GetNode() != nullptr) {
        SoundNode* loop =
            CreateSoundNodeForSound(GetNode(), GeneratorFirstSound({"chm_genrun", "css_genrun"}), SoundFlags::kLoop, true);
        runSound = loop;
        if (loop != nullptr) {
          // The pitch is set before Play, so the loop is first heard at its resting pitch.
          loop->SetPitch(kRestPitch);
          loop->Play();
        }
      }
    }
    if (model != nullptr && model->GetAnimation()) {
      // A model that already has an animation keeps its speed in both spin directions: a stop at
      // 0.6 counts down from 0.6 without a jump.
      if (newState == kStateRunning) {
        WriteSpeed(1.0f);
      } else {
        EnableUpdate();
      }
    } else {
      // Without an animation there is no speed to continue from, so spinning up begins at 0, while
      // running and spinning down begin at full speed.
      const float speed = newState == kStateSpinningUp ? 0.0f : 1.0f;
      if (model != nullptr) {
        model->SetAnimation(activeClip, true, false);
        WriteSpeed(speed);
      }
      if (newState != kStateRunning) EnableUpdate();
    }
  }
  state = newState;
}

void GeneratorMain::Update() {
  if (state != kStateSpinningUp && state != kStateSpinningDown) {
    DisableUpdate();
    return;
  }
  const float dt = GatorNode::GetClock().GetStep();
  const float current = CurrentSpeed();
  // No spin time passes the whole range in one frame, whatever the frame's length.
  const float step = spinTime > 0.0f ? dt / spinTime : std::numeric_limits<float>::infinity();
  float speed = current;
  if (state == kStateSpinningUp) {
    speed = current + step;
    // The limits differ: exactly 1 keeps spinning up until a later frame passes it, while exactly
    // 0 already counts as still.
    if (speed > 1.0f) {
      SetState(kStateRunning);
      speed = 1.0f;
    }
    WriteSpeed(speed);
  } else {
    speed = current - step;
    if (speed <= 0.0f) {
      // SetState zeroes the animation and the scroll itself, so only the pitch below still needs
      // the speed.
      SetState(kStateStill);
      speed = 0.0f;
    } else {
      WriteSpeed(speed);
    }
  }
  // The pitch goes from -1.25 at rest through -0.75 at half speed to -0.25 at full speed.
  if (SoundNode* loop = runSound.Get()) loop->SetPitch(speed + kRestPitch);
}
