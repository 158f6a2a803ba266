#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "HannahTestSupport.h"
#include "foundation/TextData.h"
#include "levels/bayou/hurricane/TaddoBlowBack.h"
#include "objects/LocatorManager.h"
#include "player/TaddoMain.h"

namespace {

class TaddoBlowBackTest : public hannah_test::HannahFixture {
 protected:
  void TearDown() override {
    // Without this the manager would outlive the base fixture's teardown, as members are destroyed
    // only with the fixture object.
    locators_.reset();
    HannahFixture::TearDown();
  }

  void Locator(const Vector3& at) {
    // The new manager is built before the assignment destroys the old one, so callers that want
    // only one alive empty locators_ first, as the case loop does.
    locators_ = std::make_unique<LocatorManager>();
    const std::unique_ptr<TextData> world = TextData::CreateFromText(
        FormatString("[Locators]{ [locator_blowback]{ Location = %g %g %g; } }", at.x, at.y, at.z), "world");
    locators_->ReadLocators(*world, nullptr);
  }

  // Hannah at the point, her gust that far into its clip (none for a negative time).
  void Hannah(const Vector3& at, float gustTime) {
    auto* hannah = Make<switch_test::RecordingTarget>("hannah", at);
    if (gustTime < 0.0f) return;
    hannah->GetCritter()->SetAnimation(TaddoMain::LoadClip("hannah_attack02"), false, false);
    hannah->GetCritter()->GetAnimation()->SetTime(gustTime);
  }

  TaddoBlowBack* Blow() {
    // The cast gives null if another script ended up on top, which is why callers assert on the
    // result.
    hero->AttachScriptByName("taddoblowback");
    return dynamic_cast<TaddoBlowBack*>(hero->GetScript());
  }

  std::unique_ptr<LocatorManager> locators_;
};

TEST_F(TaddoBlowBackTest, TheFlightTakesMostOfWhatIsLeftOfHerGustAndEndsAtTheLocator) {
  struct Case {
    const char* name;
    Vector3 hero;
    bool locator;
    float gustTime;  // of a 3 s clip; negative: she plays none
    float duration;
    Vector3 landing;
    float highest;  // above the landing point
  };
  const Vector3 l(0.0f, 0.0f, 5.0f);
  // The flight takes four fifths of what is left of the clip: 3 - 1 = 2 s left gives 1.6 s.
  const Case cases[] = {
      {"two seconds left", Vector3(0.0f, 0.0f, 0.0f), true, 1.0f, 1.6f, l, 1.5f},
      // Already beyond the locator seen from her: he rises and comes down where he stood.
      {"far side", Vector3(1.0f, 0.0f, 8.0f), true, 1.0f, 1.6f, Vector3(1.0f, 0.0f, 8.0f), 1.5f},
      {"no locator", Vector3(2.0f, 0.0f, 1.0f), false, 1.0f, 1.6f, Vector3(2.0f, 0.0f, 1.0f), 1.5f},
      // Nothing left of her gust: he lands at once.
      {"gust over", Vector3(0.0f, 0.0f, 0.0f), true, hannah_test::kAttackSeconds, 0.0f, l, 0.0f},
      {"no gust", Vector3(0.0f, 0.0f, 0.0f), true, -1.0f, 0.0f, l, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.locator) Locator(l);
    Hannah(Vector3(0.0f, 0.0f, -10.0f), c.gustTime);
    hero->SetWorldPosition(c.hero);
    TaddoBlowBack* flight = Blow();
    ASSERT_NE(flight, nullptr);
    EXPECT_NEAR(flight->duration, c.duration, 1e-5f);
    float highest = -1e9f;
    int frames = 0;
    // 200 frames are about 6.7 s, far more than the longest flight, so a flight that never ends
    // fails the check below instead of hanging the test.
    while (flight->IsAlive() && frames < 200) {
      Frame({flight});
      ++frames;
      highest = std::max(highest, hero->GetWorldPosition().y);
    }
    EXPECT_FALSE(flight->IsAlive());
    // Frames of 1/30 s until the flight time is passed; at least the one that lands him.
    EXPECT_GE(frames * switch_test::kStep, c.duration);
    EXPECT_LE(frames * switch_test::kStep, c.duration + switch_test::kStep + 1e-4f);
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_NEAR(at.x, c.landing.x, 1e-4f);
    EXPECT_NEAR(at.y, c.landing.y, 1e-4f);
    EXPECT_NEAR(at.z, c.landing.z, 1e-4f);
    EXPECT_NEAR(highest - c.landing.y, c.highest, 0.01f);
    EXPECT_EQ(HeroTop(), "taddomain");
    manager.RemoveCritter("hannah");
    // The "no locator" case relies on this: it skips Locator(), so a manager left from the case
    // before would still give the flight a target.
    locators_.reset();
    Frame({});
  }
}

TEST_F(TaddoBlowBackTest, TheHeroCameraFliesAlongAndWithoutItNoCameraMoves) {
  Locator(Vector3(0.0f, 0.0f, 6.0f));
  Hannah(Vector3(0.0f, 0.0f, -10.0f), 1.0f);
  GameCam* heroCamera = GetCameraManager()->FindCamera("taddocam");
  GameCam* fry = GetCameraManager()->FindCamera("camera_taddoFry");
  heroCamera->SetPosition(Vector3(0.0f, 2.0f, -3.0f));
  fry->SetPosition(Vector3(4.0f, 4.0f, 4.0f));
  hero->SetWorldPosition(Vector3());
  TaddoBlowBack* flight = Blow();
  ASSERT_NE(flight, nullptr);
  // One second into a 1.6 s flight he is still on his way, so the camera is compared in
  // mid-flight, where it must keep its starting offset of (0, 2, -3).
  Run(1.0f, {flight});
  const Vector3 moved = hero->GetWorldPosition();
  const Vector3 camera = *heroCamera->GetPosition();
  EXPECT_NEAR(camera.x, moved.x, 1e-4f);
  EXPECT_NEAR(camera.y, 2.0f + moved.y, 1e-4f);
  EXPECT_NEAR(camera.z, -3.0f + moved.z, 1e-4f);
  flight->Kill();

  GetCameraManager()->SetCurrentCamera("camera_taddoFry", 0.0f);
  GetCameraManager()->RemoveCamera("taddocam");
  hero->SetWorldPosition(Vector3());
  flight = Blow();
  ASSERT_NE(flight, nullptr);
  Run(1.0f, {flight});
  // Shows that he did fly this time too; otherwise the unmoved camera below would prove nothing.
  EXPECT_GT(hero->GetWorldPosition().z, 1.0f);
  EXPECT_EQ(*fry->GetPosition(), Vector3(4.0f, 4.0f, 4.0f));
}

}  // namespace
