#pragma once

// A clock the test drives, event actions that record what they are asked, and a
// fixture with a model-kind owner node whose script records its messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "scene/ScriptTestSupport.h"
#include "world/AnimationEventActions.h"
#include "world/AnimationInstance.h"
#include "world/AnimationTestHelpers.h"

class TestAnimationClock final : public AnimationClock {
 public:
  double GetGameTime() const override { return game; }
  double GetRealTime() const override { return real; }
  double game = 0.0;
  double real = 0.0;
};

class RecordingEventActions final : public AnimationEventActions {
 public:
  AnimationSound CreateSound(AnimationInstance& instance, const AnimationSoundRequest& request) override {
    log.push_back(FormatString("create %.*s flags %x event %x bone %d", static_cast<int>(request.soundName.size()),
                               request.soundName.data(), request.soundFlags, request.eventFlags, request.boneIndex));
    if (request.soundName == "missing") return {};
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindSound);
    node->SetName(std::string(request.soundName));
    instance.GetOwner()->AddChild(node);
    made.push_back(node);
    return AnimationSound{node, nullptr, 1.25f};
  }
  void PlaySound(const AnimationSound& sound) override { log.push_back("play " + sound.node->GetName()); }
  void DetachSpawnedNode(TorvaSceneNode& node) override { log.push_back("detach " + node.GetName()); }
  void StartParticleEffect(AnimationInstance&, std::string_view effectName, int32_t boneIndex,
                           uint32_t eventFlags) override {
    log.push_back(FormatString("particle %.*s bone %d flags %x", static_cast<int>(effectName.size()),
                               effectName.data(), boneIndex, eventFlags));
  }
  void SetTextureSwap(TorvaSceneNode&, std::string_view source, std::string_view replacement) override {
    log.push_back("swap " + std::string(source) + " -> " + std::string(replacement));
  }

  std::vector<std::string> log;
  std::vector<TorvaSceneNode*> made;
};

// Logs sound notifications into the same list as the actions, so their order shows.
class SoundRecordingScript final : public TorvaScript {
 public:
  SoundRecordingScript(TorvaSceneNode* node, std::vector<std::string>* log) : TorvaScript(node), log_(log) {}
  void OnAnimationSound(const std::string& soundName, float duration, SoundNode*) override {
    log_->push_back(FormatString("script sound %s %g", soundName.c_str(), double(duration)));
  }

 private:
  std::vector<std::string>* log_;
};

class AnimationInstanceFixture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    AnimationInstance::SetClock(&animClock);
    AnimationInstance::SetEventActions(&actions);
    owner = new TorvaSceneNode(TorvaSceneNode::kKindModel);
    owner->SetName("model");
    MakeNode("holder")->AddChild(owner);
    script = new SoundRecordingScript(owner, &actions.log);
    owner->AttachScript(script);
  }
  void TearDown() override {
    AnimationInstance::SetEventActions(nullptr);
    AnimationInstance::SetClock(nullptr);
    ScriptFixture::TearDown();
  }

  // Loads a clip the fixture keeps for the whole test.
  AssetHandle<AnimationClip> Clip(const AnimBuilder& builder) {
    clips.push_back(anim_test::Load(builder));
    return AssetHandle<AnimationClip>(clips.back().get());
  }
  // A clip of the given length with track 0's translation x rising by one a second.
  AssetHandle<AnimationClip> Ramp(float duration) {
    AnimBuilder builder;
    builder.duration = duration;
    builder.tracks.resize(1);
    builder.tracks[0].translation[0] = AnimBuilder::Channel::Curve({0, duration}, {{0, 0, duration, 0}});
    return Clip(builder);
  }
  // A clip with the given event tracks.
  AssetHandle<AnimationClip> Events(float duration, std::vector<AnimBuilder::EventTrack> events) {
    AnimBuilder builder;
    builder.duration = duration;
    builder.tracks.resize(1);
    builder.events = std::move(events);
    return Clip(builder);
  }

  // Moves the game clock to `seconds` and advances the instance with the owner's script.
  bool AdvanceTo(AnimationInstance& instance, double seconds) {
    animClock.game = seconds;
    return instance.Advance(script);
  }

  // The script's queued messages, one line each: "finished", "finished2" or an event.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const ScriptMessage& message : script->GetMessages()) {
      if (message.kind == ScriptMessage::kAnimationFinished) {
        out.push_back("finished");
      } else if (message.kind == ScriptMessage::kSecondaryAnimationFinished) {
        out.push_back("finished2");
      } else if (message.kind == ScriptMessage::kAnimationEvent) {
        out.push_back(FormatString("event %s %g %g %d", message.name.c_str(), double(message.floatA),
                                   double(message.floatB), message.intValue));
      }
    }
    return out;
  }

  TestAnimationClock animClock;
  RecordingEventActions actions;
  TorvaSceneNode* owner = nullptr;
  SoundRecordingScript* script = nullptr;
  std::vector<std::unique_ptr<AnimationClip>> clips;
};
