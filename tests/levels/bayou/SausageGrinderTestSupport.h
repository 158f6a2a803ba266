#pragma once

// The sausage works without their zone: the hub's fixture (a clocked engine, a critter
// manager, the hero, a bayou level script, recorded achievements) with the grinder's,
// the nose's and the beaver's clips added, the works' tuning at its shipped values,
// the hero on a base script of his own, and helpers that make the machines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Globals.h"
#include "objects/HitInfo.h"
#include "levels/bayou/sausageworks/SausageCritterMain.h"
#include "levels/bayou/sausageworks/SausageCritterNodes.h"
#include "levels/bayou/sausageworks/SausageGrinderMain.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "JimmyTestSupport.h"

namespace grinder_test {

// A script that records "<sender node> <number>" for each message, answers the speed
// query (20) with its speed and takes the speed of 21, as belt F does, and answers the
// count query (20) with its count, as the maker does.
class RecordingMachine : public switch_test::RecordingTarget {
 public:
  explicit RecordingMachine(TorvaSceneNode* node) : RecordingTarget(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    RecordingTarget::HandleMessage(sender, number, argument);
    if (number == 20 && answersFloat && argument.PointsTo<float>()) argument.WriteFloat(speed);
    if (number == 20 && !answersFloat && argument.PointsTo<int32_t>()) argument.WriteInt(count);
    if (number == 21 && answersFloat && argument.PointsTo<float>()) speed = argument.Read<float>(speed);
    if (number == 0 && argument.PointsTo<HitInfo>()) lastHit = *argument.As<HitInfo>();
  }
  bool answersFloat = false;
  float speed = 0.0f;
  int32_t count = -1;
  HitInfo lastHit;
};

class GrinderFixture : public jimmy_test::JimmyFixture {
 protected:
  void SetUp() override {
    JimmyFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name :
         {"sausageGrinder_idle", "sausageGrinder_grind", "sausageGrinder_spit", "sasuageGrinderNose_idle",
          "sasuageGrinderNose_grind", "sasuageGrinderNose_spit", "beaver_idle001", "beaver_wiggling001",
          "beaver_scurry001", "beaver_dialog01", "beaver_dialog02", "beaver_dialog03", "taddo_freefall"}) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    Globals& g = GetGlobals();
    for (float* row : FloatRows()) savedFloats_.push_back(*row);
    for (int32_t* row : IntRows()) savedInts_.push_back(*row);
    g.systemGravity = 9.8f;
    g.sausageCrittersPerGoo = 1;
    g.sausageGooPerSausage = 3;
    g.sausageGooSpeed = 6.0f;
    g.sausageGrinderMaxAngleh = 0.196f;
    g.sausageGrinderMaxAnglev = 0.393f;
    g.sausageCritterIdleTimeMin = 1.8f;
    g.sausageCritterIdleTimeMax = 2.2f;
    g.sausageCritterPatrolTimeMin = 7.5f;
    g.sausageCritterPatrolTimeMax = 8.5f;
    g.sausageCritterDialogPeriodMin = 7.5f;
    g.sausageCritterDialogPeriodMax = 8.5f;
    // His own state at the bottom of his stack, as in play.
    heroBase = new CritterMain(hero);
    hero->AttachScript(heroBase);
    ResetSausageWorksIdle();
  }

  void TearDown() override {
    size_t i = 0;
    for (float* row : FloatRows()) *row = savedFloats_[i++];
    i = 0;
    for (int32_t* row : IntRows()) *row = savedInts_[i++];
    ResetSausageWorksIdle();
    JimmyFixture::TearDown();
  }

  // The grinder with its nose, after the zone-loaded message.
  SausageGrinderMain* MakeGrinder(const Vector3& at = Vector3()) {
    grinder = Make<SausageGrinderMain>("sausagegrinder", at);
    nose = new Critter();
    nose->SetName("sasuagegrindernose");
    nose->SetPosition(at + Vector3(0.0f, 1.0f, 0.0f));
    Scene().AddNode(nose, 0);
    manager.RegisterCritter("sasuagegrindernose", nose);
    grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageZoneLoaded, 0);
    return grinder;
  }

  // A beaver critter (its node type and script) at the point.
  BeaverMain* MakeBeaver(const std::string& name, const Vector3& at = Vector3()) {
    auto* node = new Beaver();
    node->SetName(name);
    node->SetPosition(at);
    node->homePosition = at;
    node->SetRadius(0.04f);
    node->SetHeight(0.1f);
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new BeaverMain(node);
    node->AttachScript(script);
    return script;
  }

  // The cues the hero has queued, oldest first.
  std::vector<std::string> VoiceCues() const {
    std::vector<std::string> cues;
    for (const auto& line : hero->voiceLines.GetLines()) cues.push_back(line.cue);
    return cues;
  }

  // Whether a sequence holds the hero: a script over his own, and hidden.
  bool HeroHeld() const {
    return hero->GetTopScript() != heroBase && hero->TestFlags(TorvaSceneNode::kFlagHidden);
  }

  SausageGrinderMain* grinder = nullptr;
  Critter* nose = nullptr;
  CritterMain* heroBase = nullptr;

 private:
  static std::vector<float*> FloatRows() {
    Globals& g = GetGlobals();
    return {&g.systemGravity, &g.sausageGooSpeed, &g.sausageGrinderMaxAngleh, &g.sausageGrinderMaxAnglev,
            &g.sausageCritterIdleTimeMin, &g.sausageCritterIdleTimeMax, &g.sausageCritterPatrolTimeMin,
            &g.sausageCritterPatrolTimeMax, &g.sausageCritterDialogPeriodMin, &g.sausageCritterDialogPeriodMax};
  }
  static std::vector<int32_t*> IntRows() {
    Globals& g = GetGlobals();
    return {&g.sausageCrittersPerGoo, &g.sausageGooPerSausage};
  }
  std::vector<float> savedFloats_;
  std::vector<int32_t> savedInts_;
};

}  // namespace grinder_test
