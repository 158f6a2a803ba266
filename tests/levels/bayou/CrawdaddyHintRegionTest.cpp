#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrawdaddyTestSupport.h"
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"
#include "levels/bayou/bogwallow/CrawdaddyHintRegionMain.h"

namespace {

using crawdaddy_test::CrawdaddyFixture;

class CrawdaddyHintRegionTest : public CrawdaddyFixture {
 protected:
  void SetUp() override {
    CrawdaddyFixture::SetUp();
    trap = Make<CrawdadTrapMain>("crawdadtrap");
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("crawdaddyhint");
    Scene().AddNode(node, 0);
    region = new CrawdaddyHintRegionMain(node);
    node->AttachScript(region);
  }

  // The lines the visit queued on the hero (the queue then emptied for the next visit).
  std::vector<std::string> Visit(TorvaSceneNode* visitor) {
    region->OnEnter(visitor);
    std::vector<std::string> cues;
    for (const VoiceLine& line : hero->voiceLines.GetLines()) cues.push_back(line.cue + "|" + line.hintKey);
    hero->ClearVoiceQueue();
    return cues;
  }

  CrawdadTrapMain* trap = nullptr;
  CrawdaddyHintRegionMain* region = nullptr;
};

using Lines = std::vector<std::string>;

// In the sub the hero hears the trap-up line once and, after the trap is lowered, the
// trap-down line once; on foot, or with another node entering, he hears nothing.
TEST_F(CrawdaddyHintRegionTest, EachLineOnceAndOnlyToTheHerosVehicle) {
  EXPECT_EQ(Visit(hero), Lines{});
  EXPECT_EQ(Visit(sub->GetNode()), Lines{});  // the sub with no one driving it

  hero->SetVehicleName("shrimpsub");
  EXPECT_EQ(Visit(hero), Lines{});
  EXPECT_EQ(Visit(trap->GetNode()), Lines{});
  EXPECT_EQ(Visit(sub->GetNode()), Lines{"zumbo_b_bw_04|"});
  EXPECT_EQ(Visit(sub->GetNode()), Lines{});

  trap->SetState(BasicDoorMain::kStateOpen);
  EXPECT_EQ(Visit(sub->GetNode()), Lines{"zumbo_b_bw_03|"});
  EXPECT_EQ(Visit(sub->GetNode()), Lines{});
}

// A first visit with the trap already lowered gives only the trap-down line, and the
// trap-up line is still to come should the trap be up at a later entry.
TEST_F(CrawdaddyHintRegionTest, TrapStateDecidesTheLine) {
  hero->SetVehicleName("shrimpsub");
  trap->SetState(BasicDoorMain::kStateOpen);
  EXPECT_EQ(Visit(sub->GetNode()), Lines{"zumbo_b_bw_03|"});
  EXPECT_FALSE(region->trapUpHintGiven);
  trap->SetState(CrawdadTrapMain::kStateShut);
  EXPECT_EQ(Visit(sub->GetNode()), Lines{});
}

}  // namespace
