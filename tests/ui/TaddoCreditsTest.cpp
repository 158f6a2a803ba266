// The credits roll: its lines read from a string blob, and the roll itself on the headless
// renderer with our data's fonts and logo, a headless sound device and the cutscene stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/CutsceneMusic.h"
#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/FileSystem.h"
#include "foundation/StringBlob.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/FileTestFolder.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/TextureCache.h"
#include "scene/EngineServices.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaEngine.h"
#include "scene/WaveTestSupport.h"
#include "tests/render/OrthoVertexReader.h"
#include "tools/stringbuild/StringBlobBuilder.h"
#include "tests/render/TorvaRendererTestFixture.h"
#include "ui/CreditsScroll.h"
#include "ui/CreditsText.h"
#include "ui/TaddoCredits.h"
#include "ui/TaddoUi.h"

namespace {

// A string blob image of the lines, ids 1, 2, ... in order.
std::string BlobImage(const std::vector<std::u16string>& lines) {
  StringBlobTexts texts;
  // Ids start one above the index, so the first string gets id 1 and the third id 3. They are 16
  // bits wide, so a list must stay within 65535 strings for its ids to be unique.
  for (size_t i = 0; i < lines.size(); ++i) texts.emplace_back(static_cast<uint16_t>(i + 1), lines[i]);
  const std::vector<uint8_t> image = BuildStringBlobImage(texts);
  return std::string(image.begin(), image.end());
}

// Lets a unique_ptr release a blob through StringBlob::Free instead of a plain delete.
struct BlobFree {
  void operator()(StringBlob* blob) const { StringBlob::Free(blob); }
};

// Takes strings the whole way to lines: builds an image, loads it as a blob and reads that. The
// image is declared before the blob, so its bytes outlive it. The blob is freed on return, so what
// callers check must be held by the lines themselves.
std::vector<CreditsLine> LinesOf(const std::vector<std::u16string>& strings) {
  const std::string image = BlobImage(strings);
  std::unique_ptr<StringBlob, BlobFree> blob(
      StringBlob::LoadFromMemory(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
  // An ASSERT cannot be used in a function that returns a value. If the load fails, reading a null
  // blob gives an empty list, and the caller's size check stops the test.
  EXPECT_NE(blob, nullptr);
  return ReadCreditsLines(blob.get());
}

// Each case is one string and the line expected from it. "<b>Left<split>Right" loses its
// three-character tag, which sets the blue shadow, and is then cut at the split: "Left" goes to
// the left text and "Right" to the text. Without a split the whole string is the text and the left
// text stays empty. Just the first split cuts, so "A<split>B<split>C" leaves "B<split>C" on the
// right.
TEST(CreditsLines, TagsAndColumnsAreReadFromEachString) {
  struct Case {
    std::u16string source;
    std::u16string text;
    std::u16string left;
    bool split;
    bool shadowed;
    bool small;
    uint32_t shadow;
  };
  const Case cases[] = {
      {u"Plain", u"Plain", u"", false, false, false, 0},
      {u"<b>Blue", u"Blue", u"", false, true, false, CreditsLine::kBlueShadow},
      {u"<w>Grey", u"Grey", u"", false, true, false, CreditsLine::kGreyShadow},
      {u"<s>Small", u"Small", u"", false, false, true, 0},
      {u"<b>Left<split>Right", u"Right", u"Left", true, true, false, CreditsLine::kBlueShadow},
      {u"<s>A<split>B<split>C", u"B<split>C", u"A", true, false, true, 0},
      {u"<split>", u"", u"", true, false, false, 0},
      {u"<b>", u"", u"", false, true, false, CreditsLine::kBlueShadow},
      // Too short to hold a tag, or not one of the three.
      {u"", u"", u"", false, false, false, 0},
      {u"<", u"<", u"", false, false, false, 0},
      {u"<b", u"<b", u"", false, false, false, 0},
      {u"<x>Odd", u"<x>Odd", u"", false, false, false, 0},
      {u"Not <b> here", u"Not <b> here", u"", false, false, false, 0},
  };
  std::vector<std::u16string> sources;
  for (const Case& c : cases) sources.push_back(c.source);
  const std::vector<CreditsLine> lines = LinesOf(sources);
  // Line i is compared with case i, as the blob's ids follow the order of the table. The counts
  // must match before the loop, which indexes the cases by line.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const Case& c = cases[i];
    const CreditsLine& line = lines[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.leftText, c.left);
    EXPECT_EQ(line.split, c.split);
    EXPECT_EQ(line.shadowed, c.shadowed);
    EXPECT_EQ(line.small, c.small);
    EXPECT_EQ(line.shadowColour, c.shadow);
    // Tags do not touch these two: a line read from a string is white and has no image. The image
    // is what marks the logo line in the roll tests.
    EXPECT_EQ(line.textColour, 0xFFFFFFFFu);
    EXPECT_EQ(line.image, nullptr);
  }
  EXPECT_TRUE(ReadCreditsLines(nullptr).empty());
}

// Runs the roll without a window or speakers. A test may first choose its text with UseCredits,
// then makes the script with Start and drives it with Frame, reading back drawn vertices, scene
// nodes or the music stream. The data root, the scroll rate and the shared font are global, so
// TearDown sets them again for the next test.
class CreditsRollTest : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    // Read before the root is changed below, so that TearDown can put it back.
    previousRoot_ = GetFileSystem().GetDataRoot();
    UseDataRoot(GeneratedDataRoot().string() + "/");
    Globals& globals = GetGlobals();
    savedRate_ = globals.miscCreditsScrollrate;
    // A round rate of 100 pixels a second makes the frame counts in the tests easy to work out: at
    // 60 frames a second the roll climbs 5 pixels every 3 frames.
    globals.miscCreditsScrollrate = 100.0f;
    EngineServices::Install(nullptr);
    MakeRenderer();
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    input = engine->GetInputManager();
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    sound =
        std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    // The skip plays this sound. It is inserted under its normalised name, and FrontButtonSounds
    // later counts the nodes named after it.
    auto wave = std::make_unique<WaveAsset>(sound->NormaliseName("frontbutton"));
    ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
    sound->Insert(std::move(wave));
    CreateCutsceneMusicStreamer();
    // Frame writes its buttons to device 0, so that pad has to be the active one.
    input->SetActiveDevice(input->devices[0].get());
  }

  // Undoes SetUp with the dependants first: levels and critters go before the scene is reset, and
  // killed scripts are flushed while the engine still exists. Sound, fonts and textures follow,
  // then the engine itself, and the base fixture's TearDown comes last.
  void TearDown() override {
    FreeCreditsText();
    DestroyCutsceneMusicStreamer();
    // The roll names the interface's font for the rest of a run; the next test starts afresh.
    UINode::SetSharedFontName("counters");
    // Just the tests that need a level create the manager, so the pointer is null in the others.
    if (levels != nullptr) LevelManager::Destroy();
    critters.reset();
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
    sound.reset();
    FontManager::UnloadAll();
    textures_.reset();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    GetGlobals().miscCreditsScrollrate = savedRate_;
    GetFileSystem().SetDataRoot(previousRoot_);
    HeadlessRendererTest::TearDown();
  }

  static void UseDataRoot(const std::string& root) { GetFileSystem().SetDataRoot(root); }

  // A data folder with our data's media and these credits for the language (none for an
  // empty language).
  void UseCredits(const std::string& language, const std::vector<std::u16string>& lines) {
    // Creating the link throws if it is already there, so a test can call this once. Call it
    // before Start or LoadCreditsText, which read the text from the root set here.
    std::filesystem::create_symlink(GeneratedDataRoot() / "media", folder_ / "media");
    if (!language.empty()) folder_.Write("strings/" + language + "/credits.blob", BlobImage(lines));
    UseDataRoot(folder_.Path() + "/");
  }

  // Makes the script by name with no node under it. After Kill the reference can still be read,
  // which several tests rely on, until ScriptManager::FlushDeletes removes the script.
  TaddoCredits& Start() {
    auto* credits = dynamic_cast<TaddoCredits*>(ScriptManager::Instance().CreateScript("TaddoCredits", nullptr));
    EXPECT_NE(credits, nullptr);
    return *credits;
  }

  // One frame: the scroll moves, then the script runs; pad 0 holds the buttons (bits of
  // PadButtonNumber) and the keys are pressed this frame.
  void Frame(TaddoCredits& credits, uint16_t buttons = 0, std::initializer_list<int> keys = {}) {
    InputDevice& pad = *input->devices[0];
    // The last frame's state is kept before the new buttons are written, so a press shows as a
    // difference between the two. Writing the buttons first would make every button look held.
    pad.previous = pad.current;
    pad.current.buttons = buttons;
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    input->step = 1.0f / 60.0f;
    // The scroll is gone once the roll has been killed, so it is fetched afresh and checked each
    // frame.
    if (CreditsScroll* scroll = credits.GetScroll()) scroll->LateUpdate();
    // Tests keep stepping frames while a roll ends, and a script that is no longer alive must not
    // be updated.
    if (credits.IsAlive()) credits.Update();
    // Key presses last one frame. Without this a key given to one call would still count as
    // pressed in the next.
    input->ClearFrameEdges();
  }

  // A playing sound sits as a node of its own name directly under the scene root, so counting
  // those nodes counts the plays since the last scene reset.
  int FrontButtonSounds() const {
    int count = 0;
    for (const TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      count += node->GetName() == "frontbutton" ? 1 : 0;
    }
    return count;
  }

  std::vector<OrthoVertex> RenderScroll(CreditsScroll& scroll) {
    // Drops what earlier draws recorded, so the vertices returned belong to this render alone.
    Device().ClearRecords();
    scroll.Render(Matrix4());
    return ReadAllOrthoVertices(Device());
  }

  // The engine and the level manager are held by their own Create and Destroy calls, so these are
  // plain pointers. The input manager comes from the engine and is not valid after it.
  TorvaEngine* engine = nullptr;
  InputManager* input = nullptr;
  std::unique_ptr<SoundManager> sound;
  LevelManager* levels = nullptr;
  std::unique_ptr<CritterManager> critters;

 private:
  FileTestFolder folder_;
  std::unique_ptr<TextureCache> textures_;
  std::string previousRoot_;
  float savedRate_ = 0.0f;
};

// Turns a button number into its mask: number 3 gives 8.
constexpr uint16_t Bit(int button) { return static_cast<uint16_t>(1u << button); }

TEST_F(CreditsRollTest, AHeldButtonDoesNotSkipUntilItIsReleasedAndPressedAgain) {
  for (int held : {PadButtonNumber::A, PadButtonNumber::Start}) {
    SCOPED_TRACE(held);
    // Set before Start, so the roll is created with the button already down and its skip begins
    // unarmed.
    input->devices[0]->current.buttons = Bit(held);
    TaddoCredits& credits = Start();
    EXPECT_FALSE(credits.IsSkipArmed());
    for (int i = 0; i < 5; ++i) Frame(credits, Bit(held));
    // The frame it is let go only arms the skip.
    Frame(credits, 0);
    EXPECT_TRUE(credits.IsSkipArmed());
    // A skip takes the scroll off its node, so an owner here means the roll is still running. The
    // press in the next frame then clears it.
    ASSERT_NE(credits.GetScroll()->GetOwner(), nullptr);
    Frame(credits, Bit(held));
    EXPECT_EQ(credits.GetScroll()->GetOwner(), nullptr);
    EXPECT_EQ(FrontButtonSounds(), 1);
    credits.Kill();
    // Clears the sound node of this pass, so the count of 1 also holds for the second button.
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(CreditsRollTest, TheseInputsSkipAndOthersDoNot) {
  struct Case {
    const char* name;
    uint16_t buttons;
    int key;
    bool skips;
  };
  const Case cases[] = {
      {"A", Bit(PadButtonNumber::A), 0, true},        {"START", Bit(PadButtonNumber::Start), 0, true},
      {"B", Bit(PadButtonNumber::B), 0, true},        {"Space", 0, platform::VK_SPACE, true},
      {"Enter", 0, platform::VK_RETURN, true},        {"Escape", 0, platform::VK_ESCAPE, true},
      {"X", Bit(PadButtonNumber::X), 0, false},       {"Y", Bit(PadButtonNumber::Y), 0, false},
      {"F1", 0, platform::VK_F1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the button left by the previous case. With nothing held at the start the skip is
    // armed at once, and a single frame is enough to test each input.
    input->devices[0]->current.buttons = 0;
    TaddoCredits& credits = Start();
    ASSERT_TRUE(credits.IsSkipArmed());
    // Key 0 stands for no key and gives an empty list, so the pad cases press nothing on the
    // keyboard.
    Frame(credits, c.buttons, c.key != 0 ? std::initializer_list<int>{c.key} : std::initializer_list<int>{});
    EXPECT_EQ(credits.GetScroll()->GetOwner() == nullptr, c.skips);
    credits.Kill();
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(CreditsRollTest, AShadowedSplitLineDrawsTwoColumnsWithoutShadow) {
  UseCredits("en", {u"<b>Left side<split>Right side", u"<b>Centred"});
  TaddoCredits& credits = Start();
  // Two strings and the logo, which comes after them.
  ASSERT_EQ(credits.GetLines().size(), 3u);
  // Lift the first line onto the screen.
  CreditsScroll& scroll = *credits.GetScroll();
  input->step = 1.0f / 60.0f;
  // Moves the scroll alone, so the script's own update does not run. From 1081 to below 500 takes
  // about 350 steps of 1.67 pixels; the limit of 600 ends the loop if the roll stands still.
  for (int i = 0; i < 600 && scroll.GetTop() > 500.0f; ++i) scroll.LateUpdate();
  ASSERT_LT(scroll.GetTop(), 500.0f);
  const int first = static_cast<int>(scroll.GetTop());
  const int second = first + credits.GetLines()[0].height;

  const std::vector<OrthoVertex> drawn = RenderScroll(scroll);
  // The black page first.
  ASSERT_GE(drawn.size(), 6u);
  EXPECT_EQ(drawn[0].colour, 0xFF000000u);
  // Vertex 2 is the far corner of the first quad, so the page covers the full 1920 by 1080.
  EXPECT_EQ(drawn[2].x, 1920.0f);
  EXPECT_EQ(drawn[2].y, 1080.0f);
  // Both start at the opposite edge, so the first white vertex of the line replaces them. With no
  // white vertex they keep these values and the checks below fail.
  float leftMost = 1920.0f;
  float rightMost = 0.0f;
  int firstLineShadow = 0;
  int secondLineShadow = 0;
  for (const OrthoVertex& v : drawn) {
    // The band starts 5 pixels above the line and stops 5 above the next, so a vertex slightly
    // over a line's top is counted with that line.
    const bool inFirst = v.y >= first - 5 && v.y < second - 5;
    if (v.colour == CreditsLine::kBlueShadow) (inFirst ? firstLineShadow : secondLineShadow) += 1;
    if (inFirst && v.colour == 0xFFFFFFFFu) {
      leftMost = std::min(leftMost, v.x);
      rightMost = std::max(rightMost, v.x);
    }
  }
  EXPECT_EQ(firstLineShadow, 0);
  EXPECT_GT(secondLineShadow, 0);
  // The left column ends at the centre less 4, the right one starts at the centre plus 4.
  EXPECT_LT(leftMost, 956.0f);
  EXPECT_GT(rightMost, 964.0f);
  bool gapAtCentre = true;
  for (const OrthoVertex& v : drawn) {
    // The half pixel on each side leaves room for vertices lying right at the column edges, 956
    // and 964.
    if (v.y >= first - 5 && v.y < second - 5 && v.colour == 0xFFFFFFFFu && v.x > 956.5f && v.x < 963.5f) {
      gapAtCentre = false;
    }
  }
  EXPECT_TRUE(gapAtCentre);
  credits.Kill();
}

TEST_F(CreditsRollTest, AnEmptyBlobShowsOnlyTheLogoWhichScrollsAwayAndEndsTheRoll) {
  UseCredits("en", {});
  TaddoCredits& credits = Start();
  ASSERT_EQ(credits.GetLines().size(), 1u);
  const CreditsLine& logo = credits.GetLines()[0];
  ASSERT_NE(logo.image, nullptr);
  EXPECT_EQ(logo.height, 64);  // our logo's height
  CreditsScroll& scroll = *credits.GetScroll();
  // One pixel below the 1080 pixel page, so nothing shows on the first frame.
  EXPECT_EQ(scroll.GetTop(), 1081.0f);
  // 1081 + 64 pixels at 100 a second.
  int frames = 0;
  // The scroll loses its owner when its last line has left the page. The limit keeps a roll that
  // never ends from hanging the test.
  while (scroll.GetOwner() != nullptr && frames < 2000) {
    Frame(credits);
    ++frames;
  }
  // 1145 pixels at 100 a second and 60 frames a second is 687 frames. The margin of 2 takes up
  // rounding in the summed steps.
  EXPECT_NEAR(frames, (1081 + 64) * 60 / 100, 2);
  // The first line still showing is now one past the logo, the single line at index 0, so none is
  // left.
  EXPECT_EQ(scroll.GetFirstLine(), 1);
  // The music has nothing to fade: the roll ends, and with no level loaded it goes.
  Frame(credits);
  EXPECT_TRUE(credits.IsEnding());
  Frame(credits);
  EXPECT_FALSE(credits.IsAlive());
  // The black page stays until the node goes.
  const std::vector<OrthoVertex> drawn = RenderScroll(scroll);
  // Six vertices are the two triangles of one quad, the page itself.
  EXPECT_EQ(drawn.size(), 6u);
}

TEST_F(CreditsRollTest, TheLanguageTextIsUsedElseTheEnglishElseOnlyTheLogo) {
  struct Case {
    const char* locale;
    size_t lines;  // with the logo
    std::u16string first;
  };
  // Our data has English and French credits.
  const Case cases[] = {{"fr_FR.UTF-8", 8, u"TADDO"}, {"en_GB.UTF-8", 17, u"TADDO"}, {"de_DE.UTF-8", 17, u"TADDO"},
                        {"es_ES", 17, u"TADDO"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedEnvironment locale("LC_ALL", c.locale);
    LoadCreditsText();
    const std::vector<CreditsLine> lines = ReadCreditsLines(GetCreditsText());
    // The blob holds text alone and the roll adds the logo, hence the one more: the French text
    // has 7 lines and the English 16.
    EXPECT_EQ(lines.size() + 1, c.lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, c.first);
  }
  {
    ScopedEnvironment locale("LC_ALL", "de_DE.UTF-8");
    UseCredits("fr", {u"Only French"});
    LoadCreditsText();
    // The folder has neither German nor English, so nothing is loaded, and the text left from the
    // loop above is dropped as well.
    EXPECT_EQ(GetCreditsText(), nullptr);
    TaddoCredits& credits = Start();
    ASSERT_EQ(credits.GetLines().size(), 1u);
    EXPECT_NE(credits.GetLines()[0].image, nullptr);
    credits.Kill();
  }
}

TEST_F(CreditsRollTest, TheRollKeepsItsTextWhenALevelLoadFreesTheBlob) {
  LoadCreditsText();
  TaddoCredits& credits = Start();
  // A copy taken while the blob is loaded, to compare with the line once the blob has been freed.
  const std::u16string first = credits.GetLines()[0].text;
  // The level load frees the text while the roll runs.
  GetTaddoUiService().FreeCreditsText();
  EXPECT_EQ(GetCreditsText(), nullptr);
  EXPECT_EQ(credits.GetLines()[0].text, first);
  // 700 frames lift the roll by about 1167 pixels, more than the 1081 it started at, so it has
  // text lines on the page while the blob is gone.
  for (int i = 0; i < 700; ++i) Frame(credits);
  EXPECT_FALSE(RenderScroll(*credits.GetScroll()).empty());
  credits.Kill();
}

TEST_F(CreditsRollTest, TheFirstTunePlaysOnceAndTheSecondLoops) {
  TaddoCredits& credits = Start();
  SoundStreamer& stream = *GetCutsceneMusicStreamer();
  struct Step {
    const char* song;
    bool loops;
    int counter;
  };
  // Our data has no credits music: each tune ends as soon as it starts.
  const Step steps[] = {{"creditstaddotheme", false, 1},
                        {"creditsclockpuzzletune", true, 2},
                        {"creditsclockpuzzletune", true, 2},
                        {"creditsclockpuzzletune", true, 2}};
  // Each frame finds the previous tune over and starts the next. The counter goes from 1 to 2 and
  // stays there, so the second tune is chosen again however often it ends.
  for (const Step& s : steps) {
    Frame(credits);
    std::string name = stream.GetName();
    // Lower case and a search within the name make the check independent of the letter case and of
    // any folder or ending around the song.
    std::transform(name.begin(), name.end(), name.begin(), [](char ch) { return static_cast<char>(std::tolower(ch)); });
    EXPECT_NE(name.find(s.song), std::string::npos) << name;
    EXPECT_EQ((stream.GetFlags() & SoundStreamer::kFlagLoop) != 0, s.loops);
    EXPECT_EQ(credits.GetTuneCounter(), s.counter);
  }
  credits.Kill();
}

// The mute lasts as long as the roll and Kill lifts it, but the shared font is not put back. That
// is why TearDown names the font again.
TEST_F(CreditsRollTest, TheRollSilencesTheGameAndLeavesTheMenusFontShared) {
  TaddoCredits& credits = Start();
  EXPECT_TRUE(sound->muted);
  EXPECT_EQ(UINode::GetSharedFont(), FontManager::Get().GetFont("menus"));
  credits.Kill();
  EXPECT_FALSE(sound->muted);
  EXPECT_EQ(UINode::GetSharedFont(), FontManager::Get().GetFont("menus"));
}

// Records the messages it gets.
class Listener final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument) override {
    messages.push_back(number);
    senders.push_back(sender);
  }
  std::vector<int32_t> messages;
  std::vector<TorvaScript*> senders;
};

// Goes through the ways a killed roll can hand back control: the shop, no critter to return to, a
// critter without scripts, and one with its own script under the roll.
TEST_F(CreditsRollTest, TheEndHandsBackToTheShopOrToWhatIsUnderTheRoll) {
  levels = LevelManager::Create();
  levels->currentLevel = std::make_unique<CurrentLevel>();

  // In the shop: the level script hears 22 and the page goes.
  levels->currentLevel->isShop = true;
  auto* levelNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  engine->GetSceneManager()->AddNode(levelNode, 0);
  auto* levelScript = new Listener(levelNode);
  levelNode->AttachScript(levelScript);
  levels->currentLevel->levelScript = levelScript;
  {
    TaddoCredits& credits = Start();
    credits.Kill();
    EXPECT_EQ(levelScript->messages, std::vector<int32_t>{22});
    EXPECT_EQ(levelScript->senders, std::vector<TorvaScript*>{&credits});
    // The roll lets go of its scroll when killed, so callers must expect null from then on.
    EXPECT_EQ(credits.GetScroll(), nullptr);
  }
  // Takes the listener out of the level, so the rolls below cannot report to it.
  levels->currentLevel->levelScript = nullptr;

  // Elsewhere with no "mainbrain" the roll simply ends.
  levels->currentLevel->isShop = false;
  critters = std::make_unique<CritterManager>();
  {
    TaddoCredits& roll = Start();
    roll.Kill();
    EXPECT_FALSE(roll.IsAlive());
  }

  // A "mainbrain" with nothing on its stack is left as it is.
  Critter* brain = critters->SpawnCritter("mainbrain", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  ASSERT_NE(brain, nullptr);
  {
    TaddoCredits& roll = Start();
    roll.Kill();
    EXPECT_FALSE(roll.IsAlive());
    // The roll was created without a node, so it was never on this critter and must not leave a
    // script there.
    EXPECT_EQ(brain->GetScript(), nullptr);
  }

  // Pushed on "mainbrain": its own script is on top again and hears 24.
  auto* own = new Listener(brain);
  brain->AttachScript(own);
  auto* credits = dynamic_cast<TaddoCredits*>(ScriptManager::Instance().CreateScript("TaddoCredits", brain));
  ASSERT_NE(credits, nullptr);
  // Attaching a second script puts it on top of the first, which stays underneath. Killing the
  // roll uncovers it again.
  brain->AttachScript(credits);
  ASSERT_EQ(brain->GetScript(), credits);
  credits->Kill();
  EXPECT_EQ(brain->GetScript(), own);
  EXPECT_EQ(own->messages, std::vector<int32_t>{24});
  own->Kill();

}

TEST_F(CreditsRollTest, InTheShopTheShopTunePlaysOnceTheRollHasEndedAndItsEndReturnsToTheLevel) {
  levels = LevelManager::Create();
  levels->currentLevel = std::make_unique<CurrentLevel>();
  levels->currentLevel->isShop = true;
  auto* levelNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  engine->GetSceneManager()->AddNode(levelNode, 0);
  auto* levelScript = new Listener(levelNode);
  levelNode->AttachScript(levelScript);
  levels->currentLevel->levelScript = levelScript;

  TaddoCredits& credits = Start();
  // Enter ends the scrolling but not the script. The level must hear nothing until the shop's tune
  // has played, so the roll lives on for two more frames.
  Frame(credits, 0, {platform::VK_RETURN});
  ASSERT_EQ(credits.GetScroll()->GetOwner(), nullptr);
  EXPECT_TRUE(levelScript->messages.empty());
  // The credits tunes have nothing to fade here: the shop's tune starts, once.
  Frame(credits);
  EXPECT_TRUE(credits.IsEnding());
  std::string song = GetCutsceneMusicStreamer()->GetName();
  std::transform(song.begin(), song.end(), song.begin(), [](char ch) { return static_cast<char>(std::tolower(ch)); });
  EXPECT_NE(song.find("zumboshopcutscene"), std::string::npos) << song;
  // The loop flag must be off: the roll waits for this tune to finish, and a looping one would
  // never let it return to the level.
  EXPECT_EQ(GetCutsceneMusicStreamer()->GetFlags() & SoundStreamer::kFlagLoop, 0);
  EXPECT_TRUE(credits.IsAlive());
  // The shop's tune is over by this frame, which is what kills the roll and sends 22, the same
  // message as a direct Kill in the shop.
  Frame(credits);
  EXPECT_FALSE(credits.IsAlive());
  EXPECT_EQ(levelScript->messages, std::vector<int32_t>{22});
  levels->currentLevel->levelScript = nullptr;
}

}  // namespace
