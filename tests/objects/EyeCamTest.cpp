/*
 * Steps an eye camera frame by frame in the shared camera fixture and reads the results off the
 * camera, the hero node, the scene root and the input devices. A fake hero supplies the powers and
 * the carried object, and a fake UI hands out overlays and counts how many were made and deleted.
 * Set-up leaves the hero's ordinary camera current, so a test begins with Look() to switch to the
 * eye. It then sets stick, trigger, key or mouse state and runs Frame(kStep), which is when that
 * input takes effect.
 */
#include "objects/EyeCam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CameraTestSupport.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"

namespace {

using camera_test::CameraFixture;

const Vector3 kForward(0.0f, 0.0f, 1.0f);
constexpr float kStep = 1.0f / 30.0f;

// The hero's carried object, as the eye camera asks for it.
class EyeHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  TorvaSceneNode* GetCarriedObject() const override { return carried; }
  bool IsCarriedObjectWornOnHead() const override { return wornOnHead; }
  TorvaSceneNode* carried = nullptr;
  bool wornOnHead = false;
};

class EyeUi;

// An interface node standing in for the UI's overlay; counts its deletion.
class OverlayNode final : public TorvaSceneNode {
 public:
  // The counter belongs to the EyeUi that made the node, so that object has to live until the node
  // is deleted.
  explicit OverlayNode(int* deleted) : TorvaSceneNode(kKindInterface), deleted_(deleted) {}
  ~OverlayNode() override { ++*deleted_; }

 private:
  int* deleted_;
};

class EyeUi final : public GameUiInterface {
 public:
  // Each call hands out a new node and nothing here deletes it. An overlay made twice or left
  // behind therefore shows up as a difference between made and deleted.
  TorvaSceneNode* CreateEyeOverlay() override {
    ++made;
    return new OverlayNode(&deleted);
  }
  int made = 0;
  int deleted = 0;
};

class EyeCamTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    CoreServices::SetHero(&eyeHero);
    CoreServices::SetGameUi(&ui);
    // An unusual value, so that a camera which took its field of view from here can be told apart
    // from one that kept its own.
    GetGlobals().camFov = 1.1f;
    input = engine->GetInputManager();
    pad = input->devices[0].get();
    input->SetActiveDevice(pad);

    taddo = MakeHero();
    taddo->SetHeight(2.0f);
    // Together with the height of 2, this puts the eye at y = 1 + 2 = 3 when the view is taken.
    taddo->SetPosition(Vector3(4.0f, 1.0f, -2.0f));
    AddCamera("TADDOCAM");
    eye = AddCamera<EyeCam>("EYECAM");
    // The ordinary camera is current first, so Look() makes a real switch and whatever the eye
    // camera does on becoming current runs inside the test.
    cameras->SetCurrentCamera("taddocam", 0.0f);
    cameras->UpdateFrame();
  }

  // The powers override and the reversed view live in global state and would leak into later
  // tests. The UI is unregistered because the ui member dies with this fixture.
  void TearDown() override {
    GetGlobals().taddoAllPowers = 0;
    GetGameOptions().vReverseCam = 0;
    CoreServices::SetGameUi(nullptr);
    CameraFixture::TearDown();
  }

  // The hero's look mode takes the eye camera; the rest of the frame's camera step follows.
  void Look() {
    cameras->SetCurrentCamera("eyecam", 0.0f);
    cameras->UpdateFrame();
  }

  // Searches direct children of the root only, and a null overlay counts as absent. It compares
  // addresses without reading the node, so it can be asked about an overlay that has already been
  // taken down.
  bool OverlayUnderRoot(const TorvaSceneNode* overlay) {
    const auto& children = Scene().GetRoot()->GetChildren();
    return overlay != nullptr && std::find(children.begin(), children.end(), overlay) != children.end();
  }

  // For this unit vector, y is the sine of the pitch: 0 is level, positive is up, and 0.85 is
  // about 58 degrees.
  Vector3 EyeForward() const { return eye->GetRotation()->Rotate(kForward); }

  EyeHero eyeHero;
  EyeUi ui;
  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
  Critter* taddo = nullptr;
  EyeCam* eye = nullptr;
};

TEST_F(EyeCamTest, TheOverlayNeedsTheButtonAndThePower) {
  struct Case {
    const char* name;
    uint32_t powers;
    int32_t allPowers;
    bool trigger;
    bool hoverKey;
    bool overlay;
  };
  // 0x3F sets the six lowest bits. Its row expects no overlay, which holds only while
  // kMoveAllSeeingEye lies outside those bits.
  const Case cases[] = {
      {"the trigger without the power", 0, 0, true, false, false},
      {"the trigger without the eye among other powers", 0x3F, 0, true, false, false},
      {"the trigger with the eye", kMoveAllSeeingEye, 0, true, false, true},
      {"the hover key with the eye", kMoveAllSeeingEye, 0, false, true, true},
      {"the trigger with every power by tuning", 0, 1, true, false, true},
      {"the eye without the button", kMoveAllSeeingEye, 0, false, false, false},
  };
  Look();
  const int hoverKey = GetGameOptions().keyHover;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eyeHero.GetFields().powers = c.powers;
    GetGlobals().taddoAllPowers = c.allPowers;
    pad->current.leftTrigger = c.trigger ? 255 : 0;
    input->keyHeld[static_cast<size_t>(hoverKey)] = c.hoverKey;
    // Counting from here makes each row independent of the overlays that earlier rows made.
    const int made = ui.made;
    Frame(kStep);
    // The view is the eye's either way.
    EXPECT_EQ(engine->GetActiveCamera(), eye);
    EXPECT_EQ(eye->GetOverlay() != nullptr, c.overlay);
    EXPECT_EQ(OverlayUnderRoot(eye->GetOverlay()), c.overlay);
    EXPECT_EQ(ui.made - made, c.overlay ? 1 : 0);

    // Released with the power, the overlay goes.
    pad->current.leftTrigger = 0;
    input->keyHeld[static_cast<size_t>(hoverKey)] = false;
    // The power is granted before the release, so the missing button is the only thing left that
    // can take the overlay away. It also brings each row back to no overlay before the next one.
    eyeHero.GetFields().powers = kMoveAllSeeingEye;
    Frame(kStep);
    EXPECT_EQ(eye->GetOverlay(), nullptr);
    EXPECT_EQ(ui.deleted, ui.made);
  }
}

TEST_F(EyeCamTest, TheOverlayLastsWhileHeldAndNeverOutlivesTheView) {
  eyeHero.GetFields().powers = kMoveAllSeeingEye;
  Look();
  pad->current.leftTrigger = 255;
  Frame(kStep);
  TorvaSceneNode* first = eye->GetOverlay();
  ASSERT_TRUE(OverlayUnderRoot(first));
  Frame(kStep);
  EXPECT_EQ(eye->GetOverlay(), first) << "one overlay while the button stays held";
  EXPECT_EQ(ui.made, 1);

  // Another camera takes the view while the button is still held.
  cameras->SetCurrentCamera("taddocam", 0.0f);
  // The switch itself drops the overlay, before any frame runs. The deletion is counted only after
  // the next frame.
  EXPECT_EQ(eye->GetOverlay(), nullptr);
  EXPECT_FALSE(OverlayUnderRoot(first));
  cameras->UpdateFrame();
  Frame(kStep);
  EXPECT_EQ(ui.deleted, 1);
  EXPECT_EQ(ui.made, 1) << "a camera that is not current makes none";

  // Back in the eye; a render after it stopped being current drops the overlay.
  Look();
  Frame(kStep);
  ASSERT_NE(eye->GetOverlay(), nullptr);
  // Clearing the flag directly goes round the camera manager, so no switch runs and Render() alone
  // has to notice that the view is lost.
  eye->isCurrent = false;
  eye->Render(Matrix4());
  EXPECT_EQ(eye->GetOverlay(), nullptr);
  Frame(kStep);
  EXPECT_EQ(ui.deleted, 2);

  // An overlay the scene already took down is forgotten, never touched.
  Frame(kStep);
  TorvaSceneNode* taken = eye->GetOverlay();
  ASSERT_NE(taken, nullptr);
  // The node is removed behind the camera's back while the trigger is still held. A camera that
  // kept using its old pointer would touch a deleted node in the next frame or on release.
  taken->Detach();
  taken->Destroy();
  Frame(kStep);
  EXPECT_EQ(ui.deleted, 3);
  pad->current.leftTrigger = 0;
  Frame(kStep);
  EXPECT_EQ(eye->GetOverlay(), nullptr);
}

TEST_F(EyeCamTest, LookingUpStopsAtTheLimitWhileTheHeroStillTurns) {
  Look();
  pad->current.thumbLY = 32767;
  pad->current.thumbLX = 16000;
  float highest = 0.0f;
  Vector3 heroFacing = taddo->GetRotation()->Rotate(kForward);
  // Sixty steps of 1/30 s hold the stick fully up for two seconds, long enough to reach the limit
  // and stay there.
  for (int frame = 0; frame < 60; ++frame) {
    Frame(kStep);
    const Vector3 f = EyeForward();
    ASSERT_LT(std::fabs(f.y), EyeCam::kPitchLimit) << frame;
    highest = std::max(highest, f.y);
    // The yaw is about the world's up: the view keeps the hero's heading.
    const Vector3 h = taddo->GetRotation()->Rotate(kForward);
    // Dividing by the horizontal length strips the pitch and leaves the heading. For example (0.3,
    // 0.866, 0.4) has length 0.5 across, which gives (0.6, 0.8) to compare with the hero's level
    // facing.
    const float across = std::sqrt(f.x * f.x + f.z * f.z);
    EXPECT_NEAR(f.x / across, h.x, 1e-3f) << frame;
    EXPECT_NEAR(f.z / across, h.z, 1e-3f) << frame;
    if (frame >= 20) {
      // The dot product of two successive facings drops below 0.9999 once they differ by about 0.8
      // degrees. A pitch limit that threw away the whole stick input would also stop the turn and
      // fail here.
      EXPECT_LT(heroFacing.x * h.x + heroFacing.z * h.z, 0.9999f) << "the hero still turns at frame " << frame;
    }
    heroFacing = h;
  }
  // Staying under the limit would also hold for a view that hardly moved, so this shows that it
  // really climbed.
  EXPECT_GT(highest, 0.85f);

  // Down is still allowed.
  pad->current.thumbLY = -32767;
  Frame(kStep);
  EXPECT_LT(EyeForward().y, highest);
}

TEST_F(EyeCamTest, TheStickAndTheMouseLookUpUnlessTheViewIsReversed) {
  struct Case {
    const char* name;
    bool mouse;
    int32_t reverse;
    bool looksUp;
  };
  const Case cases[] = {
      {"stick up", false, 0, true},
      {"stick up, reversed", false, 1, false},
      {"mouse up", true, 0, true},
      {"mouse up, reversed", true, 1, false},
  };
  Look();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Levels the view, so the sign of y afterwards comes from this row's single frame.
    eye->SetRotation(Quaternion());
    GetGameOptions().vReverseCam = c.reverse;
    if (c.mouse) {
      input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());
      // Screen y grows downwards: a move up is negative. The stick of pad 0 is ignored.
      input->mouseDelta[1] = -40.0f;
      // The stick is pushed the opposite way to the mouse, so reading it by mistake would cancel
      // or flip the result.
      pad->current.thumbLY = -32767;
    } else {
      input->SetActiveDevice(pad);
      input->mouseDelta[1] = 0.0f;
      pad->current.thumbLY = 32767;
    }
    Frame(kStep);
    // The two checks leave a gap from -0.05 to 0.05, about 3 degrees each way. A view that did not
    // move fails one of them whichever way the row expects.
    EXPECT_EQ(EyeForward().y > 0.05f, c.looksUp) << EyeForward().y;
    EXPECT_EQ(EyeForward().y < -0.05f, !c.looksUp) << EyeForward().y;
  }
}

TEST_F(EyeCamTest, TheViewSitsAtTheHerosEyesAndFollowsHimWhileHeIsHit) {
  // A quarter turn about the up axis takes forward from +Z to +X, so an offset along his facing
  // appears in x alone.
  const Quaternion facingX = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f);
  taddo->SetRotation(facingX);
  // A wrong value on purpose: becoming current has to replace it with the global 1.1.
  eye->SetFieldOfView(0.3f);
  Look();
  EXPECT_FLOAT_EQ(eye->fieldOfView, 1.1f);
  EXPECT_EQ(*eye->GetPosition(), Vector3(4.0f, 3.0f, -2.0f)) << "raised by his collision height";
  EXPECT_EQ(*eye->GetRotation(), facingX);

  Frame(kStep);
  const Vector3 at = *eye->GetPosition();
  // After a frame the view is 0.15 ahead of him along +X and 1.7 above his position, which is 0.3
  // lower than where the switch first put it.
  EXPECT_NEAR(at.x, 4.15f, 1e-5f);
  EXPECT_NEAR(at.y, 2.7f, 1e-5f);
  EXPECT_NEAR(at.z, -2.0f, 1e-5f);

  // While he is hit the stick does nothing and the view takes his rotation.
  taddo->hitTimer = 1.0f;
  pad->current.thumbLX = 32767;
  pad->current.thumbLY = 32767;
  // Turned away from his facing first, so the match below must come from this frame and not from
  // the earlier one.
  eye->SetRotation(Quaternion());
  Frame(kStep);
  EXPECT_EQ(*taddo->GetRotation(), facingX);
  EXPECT_EQ(*eye->GetRotation(), facingX);

  // Not current: the camera is left alone.
  taddo->hitTimer = 0.0f;
  cameras->SetCurrentCamera("taddocam", 0.0f);
  cameras->UpdateFrame();
  taddo->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  Frame(kStep);
  EXPECT_EQ(*eye->GetPosition(), at);
  EXPECT_EQ(*taddo->GetRotation(), facingX);
}

TEST_F(EyeCamTest, AnObjectWornOnHisHeadIsHiddenOnlyWhileHeLooks) {
  struct Case {
    const char* name;
    bool wornOnHead;
    bool hiddenBefore;
    bool hiddenWhileLooking;
  };
  const Case cases[] = {
      {"a hat", true, false, true},
      {"a hat already hidden", true, true, true},
      {"an object in his hand", false, false, false},
      {"a hidden object in his hand", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* carried = new Critter();
    Scene().AddNode(carried, 0);
    carried->SetFlags(TorvaSceneNode::kFlagHidden, c.hiddenBefore, false);
    eyeHero.carried = carried;
    eyeHero.wornOnHead = c.wornOnHead;
    Look();
    EXPECT_EQ(carried->TestFlags(TorvaSceneNode::kFlagHidden), c.hiddenWhileLooking);
    cameras->SetCurrentCamera("taddocam", 0.0f);
    // Leaving the view restores the flag as it was before, not simply to visible: the hat that was
    // already hidden stays hidden.
    EXPECT_EQ(carried->TestFlags(TorvaSceneNode::kFlagHidden), c.hiddenBefore);
    // Cleared before the node is destroyed, so the fake hero does not hand out a dead pointer.
    eyeHero.carried = nullptr;
    carried->Destroy();
  }
}

}  // namespace
