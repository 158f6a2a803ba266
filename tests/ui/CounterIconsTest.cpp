// The icons a collected pickup sends flying to its counter: where message 21
// puts them in the HUD scene, their straight flight, and what arrives.

#include "ui/CounterIcons.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"
#include "core/Globals.h"
#include "ui/BeadsUI.h"
#include "ui/HealthUI.h"
#include "ui/LivesUI.h"

namespace {

using counter_test::CounterFixture;

// A bead's script: answers the counter's question with its kind.
class BeadScript final : public TorvaScript {
 public:
  BeadScript(TorvaSceneNode* node, int32_t kind) : TorvaScript(node), kind_(kind) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    // The answer goes back through the argument itself, so the asker reads the kind from what it
    // passed in; other messages leave it untouched.
    if (number == 20) argument.WriteInt(kind_);
  }

 private:
  int32_t kind_;
};

TEST_F(CounterFixture, ACollectedPickupFliesFromItsScreenSpotToItsCounter) {
  struct Case {
    const char* widget;
    Vector3 target;
  };
  const Case cases[] = {
      {"health", Vector3(1.7f, 1.12f, -5.75f)},
      {"lives", Vector3(-1.7f, -0.55f, -5.75f)},
      {"pages", Vector3(-1.7f, -0.02f, -5.75f)},
      {"clusters", Vector3(-1.7f, 0.365f, -5.75f)},
  };
  // The player's camera stands at (0, 1, 10) looking along +z: a point 5 ahead, 1 right
  // and 2 up is (1, 2, 5) to it, and the HUD camera looks along -z.
  UseCamera(Vector3(0.0f, 1.0f, 10.0f));
  const Vector3 world(1.0f, 3.0f, 15.0f);
  // The camera sees the point at (1, 2, 5). The HUD camera faces the opposite way along z, so x
  // and z change sign while y stays: (-1, 2, -5).
  const Vector3 start(-1.0f, 2.0f, -5.0f);
  // A flight of two seconds makes the first one-second frame below end half way and the second end
  // at the counter.
  GetGlobals().uiZoomonTime = 2.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    // Other scripted nodes may already hang under the HUD root, so the new icon is found as the
    // difference between the lists before and after the message.
    const std::vector<TorvaSceneNode*> before = HudIcons();
    Send(c.widget, 21, &world);
    const std::vector<TorvaSceneNode*> made = HudIcons(before);
    ASSERT_EQ(made.size(), 1u);
    TorvaSceneNode* icon = made[0];
    EXPECT_NEAR(icon->GetPosition()->x, start.x, 1e-4f);
    EXPECT_NEAR(icon->GetPosition()->y, start.y, 1e-4f);
    EXPECT_NEAR(icon->GetPosition()->z, start.z, 1e-4f);
    EXPECT_GT(Widget<UINode>(c.widget)->remainingTime, 0.0f) << "the counter shows";
    Frame(1.0f);
    // Equal time must give equal distance on a straight line: for health the middle is (0.35,
    // 1.56, -5.375).
    const Vector3 halfWay = (start + c.target) * 0.5f;
    EXPECT_NEAR(icon->GetPosition()->x, halfWay.x, 1e-4f);
    EXPECT_NEAR(icon->GetPosition()->y, halfWay.y, 1e-4f);
    EXPECT_NEAR(icon->GetPosition()->z, halfWay.z, 1e-4f);
    Frame(1.0f);
    EXPECT_FALSE(icon->IsAlive()) << "an icon goes once it has arrived";
    Flush();
  }
}

TEST_F(CounterFixture, AnArrivingIconRaisesItsCounter) {
  UseCamera(Vector3());
  const Vector3 world(0.0f, 0.0f, 5.0f);
  auto* health = Widget<HealthUI>("health");
  auto* lives = Widget<LivesUI>("lives");
  // Message 25 gives each counter a known starting value, so one arriving icon must make 5 into 6
  // and 3 into 4.
  Send("health", 25, 5);
  Send("lives", 25, 3);
  Send("health", 21, &world);
  Send("lives", 21, &world);
  // 90 frames of 1/30 s give the icons three seconds to arrive.
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_EQ(health->targetHealth, 6);
  EXPECT_EQ(lives->count, 4);
}

TEST_F(CounterFixture, WithoutACameraAnIconStartsAtThePointItself) {
  // The fixture makes a camera manager but selects no camera; only UseCamera does, so this test
  // must not call it.
  ASSERT_TRUE(GetCameraManager()->GetCurrentName().empty());
  const Vector3 world(0.5f, 0.25f, -3.0f);
  const std::vector<TorvaSceneNode*> before = HudIcons();
  Send("health", 21, &world);
  const std::vector<TorvaSceneNode*> made = HudIcons(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(*made[0]->GetPosition(), world);
}

TEST_F(CounterFixture, ABeadIconIsItsKindsModelAndArrivesWithItsValue) {
  struct Case {
    int32_t kind;
    int32_t value;
  };
  // Three different values, so an icon that took the wrong kind would fail the check.
  GetGlobals().miscBeadSmallValue = 1;
  GetGlobals().miscBeadMedValue = 5;
  GetGlobals().miscBeadLargeValue = 15;
  const Case cases[] = {{0, 1}, {1, 5}, {2, 15}};
  UseCamera(Vector3());
  auto* beads = Widget<BeadsUI>("beads");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // 40 leaves room for the largest sum, 10 + 15 = 25, so the hero's own count does not limit
    // these cases.
    taddo->fields.beads = 40;
    Send("beads", 25, 10);
    auto* bead = new TorvaSceneNode(0);
    root->AddChild(bead);
    bead->SetPosition(Vector3(0.0f, 0.0f, 4.0f));
    // The script must be in place before message 21, which here carries the bead node instead of a
    // point, so that the bead can tell its kind.
    bead->AttachScript(new BeadScript(bead, c.kind));
    const std::vector<TorvaSceneNode*> before = HudIcons();
    Send("beads", 21, bead);
    const std::vector<TorvaSceneNode*> made = HudIcons(before);
    ASSERT_EQ(made.size(), 1u);
    auto* script = dynamic_cast<UIBeadMain*>(made[0]->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->value, c.value);
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(beads->displayedBeads, 10 + c.value);
    bead->Destroy();
    Flush();
  }
  // The wheel never shows more than the hero has.
  taddo->fields.beads = 12;
  Send("beads", 25, 10);
  // Adding 15 to the 10 shown would give 25, but the hero's 12 is the limit.
  Send("beads", 24, 15);
  EXPECT_EQ(beads->displayedBeads, 12);
}

}  // namespace
