/*
 * Drives region triggers through single steps, setter calls, loading, saving and debug drawing,
 * and checks what each leaves behind. Step tests pass a mover's previous and current positions
 * straight to UpdateContents and compare the fixture's log, which the probe script on the region
 * fills in. Load tests parse a small section, let Load pick the shape and the parent node, then
 * read the region back through its getters and the text Save produces. The outline test swaps in a
 * recorder through a static pointer shared by regions, so it has to be taken out again before the
 * test returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "foundation/math/Quaternion.h"
#include "scene/NodeTypeRegistry.h"

namespace {

// Half of pi in radians. The rounded value leaves turned axes slightly off true, so the turned box
// cases use points well away from its faces.
constexpr float kQuarterTurn = 1.57079632679f;

// Names a setup used by this test, not the region's own shape value: kPlane and kRotatedPlane both
// go through SetOrientedShape with false as the last argument and differ just in rotation.
enum class Shape { kBox, kSphere, kOrientedBox, kCylinder, kPlane, kRotatedPlane, kNone };

// Every shape sized so the interesting points sit on exact float boundaries.
void ShapeRegion(RegionTrigger& region, Shape shape) {
  switch (shape) {
    case Shape::kBox:  // -1..1 on every axis
      region.SetAxisAlignedBox(Vector3(0, 0, 0), Vector3(2, 2, 2));
      break;
    case Shape::kSphere:  // radius 1 round (10, 0, 0)
      region.SetSphere(Vector3(10, 0, 0), 1.0f);
      break;
    // The half extents are 2 along world z and 0.5 along world x. A point 1.5 out is therefore
    // inside on z and outside on x; without the turn it would be the other way round, so a lost or
    // ignored rotation fails the cases.
    case Shape::kOrientedBox:  // 4 x 2 x 1, turned a quarter about +Y: long along world z
      region.SetOrientedShape(Vector3(0, 0, 0), Quaternion::FromAxisAngle(Vector3(0, 1, 0), kQuarterTurn),
                              Vector3(4, 2, 1), true);
      break;
    // The height argument is the full height, so 2 gives one unit either side of the centre.
    case Shape::kCylinder:  // radius 1, y from -1 to 1
      region.SetCylinder(Vector3(0, 0, 0), 1.0f, 2.0f);
      break;
    case Shape::kPlane:  // 2 x 2 at y = 0, facing +Y
      region.SetOrientedShape(Vector3(0, 0, 0), Quaternion(), Vector3(2, 0, 2), false);
      break;
    // The rectangle now spans -1 to 1 in world y and z, and its lower side is world +X, so moving
    // towards -X counts as crossing upward.
    case Shape::kRotatedPlane:  // the same turned a quarter about +Z: facing -X
      region.SetOrientedShape(Vector3(0, 0, 0), Quaternion::FromAxisAngle(Vector3(0, 0, 1), kQuarterTurn),
                              Vector3(2, 0, 2), false);
      break;
    // Leaves the region as constructed, without any shape.
    case Shape::kNone:
      break;
  }
}

// One step of the mover against one shape. With forceOutside set, a volume treats the previous
// position as outside whatever it really is.
struct TriggerStepCase {
  const char* what;
  Shape shape;
  Vector3 previous;
  Vector3 current;
  bool forceOutside;
  // Must not be null, because the test reads its first character to tell "nothing" from an event
  // name.
  const char* expected;  // "enter", "exit" or "" for nothing
};

// The cases pin down who owns the boundary. A box includes its faces; a sphere excludes its
// surface; a cylinder includes the bottom face but excludes the top and the side. For a plane, a
// point exactly on it counts as above. Volumes compare the two end points, so a jump from x = 8 to
// 12 over the sphere is silent, while a plane looks at where the step meets it: from (0.5, -1) to
// (2.5, 1) that is x = 1.5, beyond the half width of 1.
const TriggerStepCase kStepCases[] = {
    {"box: onto a face from outside counts as entering", Shape::kBox, {3, 0, 0}, {1, 0, 0}, false, "enter"},
    {"box: onto a corner", Shape::kBox, {3, 3, 3}, {1, 1, 1}, false, "enter"},
    {"box: off a face", Shape::kBox, {-1, 0, 0}, {-1.5f, 0, 0}, false, "exit"},
    {"box: a step inside fires nothing", Shape::kBox, {0, 0, 0}, {0.5f, 0.5f, 0}, false, ""},
    {"box: a step outside fires nothing", Shape::kBox, {3, 0, 0}, {5, 0, 0}, false, ""},
    {"box: forceOutside re-enters", Shape::kBox, {0, 0, 0}, {0.5f, 0, 0}, true, "enter"},
    {"box: forceOutside with equal positions enters", Shape::kBox, {0, 0, 0}, {0, 0, 0}, true, "enter"},
    {"box: leaving with forceOutside fires nothing", Shape::kBox, {0, 0, 0}, {3, 0, 0}, true, ""},
    {"sphere: onto the surface stays outside", Shape::kSphere, {13, 0, 0}, {11, 0, 0}, false, ""},
    {"sphere: just inside the surface", Shape::kSphere, {13, 0, 0}, {10.5f, 0, 0}, false, "enter"},
    {"sphere: from inside onto the surface leaves", Shape::kSphere, {10.5f, 0, 0}, {10, 1, 0}, false, "exit"},
    {"sphere: a jump right over it fires nothing", Shape::kSphere, {8, 0, 0}, {12, 0, 0}, false, ""},
    {"oriented box: inside along its turned long side", Shape::kOrientedBox, {0, 0, 5}, {0, 0, 1.5f}, false, "enter"},
    {"oriented box: outside across its turned short side", Shape::kOrientedBox, {5, 0, 0}, {1.5f, 0, 0}, false, ""},
    {"oriented box: out across the short side", Shape::kOrientedBox, {0, 0, 1.5f}, {1.5f, 0, 0}, false, "exit"},
    {"cylinder: onto the bottom face counts as inside", Shape::kCylinder, {0, -3, 0}, {0, -1, 0}, false, "enter"},
    {"cylinder: onto the top face stays outside", Shape::kCylinder, {0, 3, 0}, {0, 1, 0}, false, ""},
    {"cylinder: up through the top face leaves", Shape::kCylinder, {0, 0.5f, 0}, {0, 1, 0}, false, "exit"},
    {"cylinder: onto the side stays outside", Shape::kCylinder, {3, 0, 0}, {1, 0, 0}, false, ""},
    {"cylinder: just inside the side", Shape::kCylinder, {3, 0, 0}, {0.75f, 0.5f, 0.5f}, false, "enter"},
    {"plane: crossed upward enters", Shape::kPlane, {0, -1, 0}, {0, 1, 0}, false, "enter"},
    {"plane: crossed downward exits", Shape::kPlane, {0.5f, 1, -0.5f}, {0.5f, -1, -0.5f}, false, "exit"},
    {"plane: ending exactly on it from below crosses", Shape::kPlane, {0, -1, 0}, {0, 0, 0}, false, "enter"},
    {"plane: leaving it downward from on it crosses", Shape::kPlane, {0, 0, 0}, {0, -1, 0}, false, "exit"},
    {"plane: leaving it upward from on it stays on one side", Shape::kPlane, {0, 0, 0}, {0, 1, 0}, false, ""},
    {"plane: a crossing beside the rectangle misses", Shape::kPlane, {1.25f, -1, 0}, {1.25f, 1, 0}, false, ""},
    {"plane: a crossing beyond its z extent misses", Shape::kPlane, {0, -1, -1.25f}, {0, 1, -1.25f}, false, ""},
    {"plane: a slanted step crosses where it meets the plane", Shape::kPlane, {-2, -1, 0}, {2, 1, 0}, false, "enter"},
    {"plane: a slanted step meeting it outside misses", Shape::kPlane, {0.5f, -1, 0}, {2.5f, 1, 0}, false, ""},
    {"plane: forceOutside changes nothing", Shape::kPlane, {0, 1, 0}, {0, 2, 0}, true, ""},
    {"turned plane: its below is world +X", Shape::kRotatedPlane, {1, 0, 0}, {-1, 0, 0}, false, "enter"},
    {"turned plane: and its above world -X", Shape::kRotatedPlane, {-1, 0, 0}, {1, 0, 0}, false, "exit"},
    {"turned plane: a step along world Y stays on one side", Shape::kRotatedPlane, {0.5f, -1, 0}, {0.5f, 1, 0}, false, ""},
    {"no shape never fires", Shape::kNone, {0, 0, 0}, {0, 0, 0}, true, ""},
};

// RegionFixture already derives from the gtest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class RegionStepTest : public RegionFixture, public ::testing::WithParamInterface<TriggerStepCase> {};

TEST_P(RegionStepTest, FiresWhatTheStepCrosses) {
  const TriggerStepCase& c = GetParam();
  RegionTrigger* region = MakeProbedRegion("region");
  ShapeRegion(*region, c.shape);
  // The mover lives on the stack and outside the scene: the step arrives as two explicit
  // positions, and its name is what shows up in the log.
  TorvaSceneNode mover(TorvaSceneNode::kKindPlain);
  mover.SetName("hero");

  region->UpdateContents(&mover, c.previous, c.current, c.forceOutside);

  // The whole log is compared, so a stray second event fails as well, and an empty expectation
  // proves that nothing fired.
  std::vector<std::string> expected;
  if (*c.expected != '\0') expected.push_back(std::string("region:") + c.expected + " hero");
  EXPECT_EQ(log, expected) << c.what;
}

// Without a name generator gtest numbers the cases by position, so inserting a row renames the
// later tests. The text in "what" identifies a failing row.
INSTANTIATE_TEST_SUITE_P(Shapes, RegionStepTest, ::testing::ValuesIn(kStepCases));

TEST_F(RegionFixture, ADisabledRegionOrOneWithoutALiveScriptFiresNothing) {
  TorvaSceneNode mover(TorvaSceneNode::kKindPlain);
  mover.SetName("hero");

  RegionTrigger* disabled = MakeProbedRegion("disabled");
  ShapeRegion(*disabled, Shape::kBox);
  disabled->SetEnabled(false);
  // This step would enter the box if the region were enabled; the same step is repeated at the end
  // to prove it.
  disabled->UpdateContents(&mover, Vector3(3, 0, 0), Vector3(0, 0, 0), false);

  auto* bare = new RegionTrigger();
  scene->GetRoot()->AddChild(bare);
  ShapeRegion(*bare, Shape::kBox);
  bare->UpdateContents(&mover, Vector3(3, 0, 0), Vector3(0, 0, 0), false);

  // A dead script left on top of the stack hears nothing either.
  RegionTrigger* covered = MakeProbedRegion("covered");
  ShapeRegion(*covered, Shape::kBox);
  covered->AttachScript(new ProbeScript(covered));
  // Both attached scripts have to die, or a survivor could still log. GetScript() must go on
  // returning a dead script here, as the assertion dereferences it.
  covered->GetScriptStack().front()->Kill();
  covered->GetScript()->Kill();
  ASSERT_FALSE(covered->GetScript()->IsAlive());
  covered->UpdateContents(&mover, Vector3(3, 0, 0), Vector3(0, 0, 0), false);

  EXPECT_TRUE(log.empty());
  // The control case: the identical step fires once the region is enabled. The single entry also
  // shows that the step made while disabled is not replayed.
  disabled->SetEnabled(true);
  disabled->UpdateContents(&mover, Vector3(3, 0, 0), Vector3(0, 0, 0), false);
  EXPECT_EQ(log, (EventLog{"disabled:enter hero"}));
}

TEST_F(RegionFixture, SettersKeepTheShapeFields) {
  auto* region = new RegionTrigger();
  scene->GetRoot()->AddChild(region);
  EXPECT_EQ(region->GetKind(), TorvaSceneNode::kKindRegion);
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeNone);
  EXPECT_TRUE(region->IsEnabled());
  // The largest finite float, which min.x holds until a box is set.
  EXPECT_EQ(region->GetBounds().min.x, 3.4028235e38f);

  region->SetAxisAlignedBox(Vector3(1, 2, 3), Vector3(2, 4, 6));
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeBox);
  EXPECT_EQ(*region->GetPosition(), Vector3(1, 2, 3));
  // The bounds are in world space: centre (1, 2, 3) minus and plus half the size (1, 2, 3) gives
  // (0, 0, 0) and (2, 4, 6).
  EXPECT_EQ(region->GetBounds().min, Vector3(0, 0, 0));
  EXPECT_EQ(region->GetBounds().max, Vector3(2, 4, 6));

  region->SetCylinder(Vector3(5, 0, 0), 2.0f, 6.0f);
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeCylinder);
  // A cylinder's size holds radius, half height, radius, so a height of 6 is stored as 3.
  EXPECT_EQ(region->GetSize(), Vector3(2, 3, 2));
  EXPECT_EQ(region->GetBounds().max, Vector3(2, 4, 6)) << "other shapes leave the bounds alone";

  region->SetSphere(Vector3(0, 1, 0), 1.5f);
  EXPECT_EQ(region->GetSize(), Vector3(1.5f, 1.5f, 1.5f));

  // A rotation twice unit length: the inverse is still a unit quaternion.
  region->SetOrientedShape(Vector3(0, 0, 0), Quaternion(0, 0, 0, 2), Vector3(2, 2, 2), true);
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeOrientedBox);
  EXPECT_NEAR(region->GetInverseRotation().w, 1.0f, 1e-5f);
  // Unlike the cylinder, an oriented box does replace the bounds: size 2 round the origin gives a
  // minimum of -1, where the earlier box had left 0.
  EXPECT_EQ(region->GetBounds().min, Vector3(-1, -1, -1));
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.5f);
  region->SetOrientedShape(Vector3(0, 0, 0), turn, Vector3(2, 2, 2), true);
  const Quaternion inverse = region->GetInverseRotation();
  // The inverse of a unit quaternion negates the vector part and keeps w. The rotation kept on the
  // node stays as it was passed in.
  EXPECT_NEAR(inverse.y, -turn.y, 1e-6f);
  EXPECT_NEAR(inverse.w, turn.w, 1e-6f);
  EXPECT_EQ(*region->GetRotation(), turn);

  // A zero rotation gives a finite inverse.
  region->SetOrientedShape(Vector3(0, 0, 0), Quaternion(0, 0, 0, 0), Vector3(2, 2, 2), false);
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapePlane);
  // Inverting normally divides by the squared length, which is zero here; isfinite catches both a
  // NaN and an infinity.
  EXPECT_TRUE(std::isfinite(region->GetInverseRotation().w));
}

// Zone node for placement tests.
class TriggerZoneStub : public TorvaSceneNode {
 public:
  explicit TriggerZoneStub(int32_t number) : TorvaSceneNode(kKindZone), number_(number) {}
  // The number that Load matches against a block's Zone key when it looks for a parent.
  int32_t GetZoneNumber() const override { return number_; }

 private:
  int32_t number_;
};

struct LoadCase {
  const char* block;
  RegionTrigger::Shape shape;
  // What GetSize returns after loading, which for cylinders and spheres differs from the Scale in
  // the block.
  Vector3 size;
  const char* savedType;
};

// Types match in any case but as whole words, so "cubes" is no shape. A cube becomes a plain box
// or an oriented one depending on its rotation: a component off by 0.00000009 still passes as
// identity, one off by 0.0000002 does not. Either kind is saved as "Cube". Cylinder scale 3 8 5
// yields radius 3 and half height 4. Unknown types keep a zero size and are saved as "Other".
const LoadCase kLoadCases[] = {
    {"type = cube; Location = 1 2 3; Scale = 2 4 6; Rotation = 0 0 0 1;", RegionTrigger::kShapeBox, {2, 4, 6}, "Cube"},
    // Within float noise of the identity still files as axis-aligned.
    {"type = CUBE; Scale = 2 2 2; Rotation = 0.00000009 -0.00000009 0 0.99999995;", RegionTrigger::kShapeBox,
     {2, 2, 2}, "Cube"},
    {"type = Cube; Scale = 2 2 2; Rotation = 0.0000002 0 0 1;", RegionTrigger::kShapeOrientedBox, {2, 2, 2}, "Cube"},
    {"type = cube; Scale = 2 2 2; Rotation = 0 0 0 0.9999998;", RegionTrigger::kShapeOrientedBox, {2, 2, 2}, "Cube"},
    {"type = Plane; Scale = 4 1 2; Rotation = 0 0.707107 0 0.707107;", RegionTrigger::kShapePlane, {4, 1, 2},
     "Plane"},
    {"type = Cylinder; Scale = 3 8 5;", RegionTrigger::kShapeCylinder, {3, 4, 3}, "Cylinder"},
    {"type = sphere; Scale = 1 2 6;", RegionTrigger::kShapeSphere, {3, 3, 3}, "Sphere"},
    {"type = cone; Scale = 1 2 6;", RegionTrigger::kShapeNone, {0, 0, 0}, "Other"},
    {"type = cubes;", RegionTrigger::kShapeNone, {0, 0, 0}, "Other"},
    {"Location = 1 1 1;", RegionTrigger::kShapeNone, {0, 0, 0}, "Other"},
};

TEST_F(RegionFixture, LoadChoosesTheShapeByTypeAndRotation) {
  for (const LoadCase& c : kLoadCases) {
    auto data = Parse(std::string("[r]{") + c.block + "}");
    // There is no AddChild here because Load puts the region into the scene itself; the parent
    // check at the end of the loop relies on that.
    auto* region = new RegionTrigger();
    region->Load(*data->FindSection("r"));
    EXPECT_EQ(region->GetShape(), c.shape) << c.block;
    EXPECT_EQ(region->GetSize(), c.size) << c.block;
    std::string saved;
    ASSERT_TRUE(region->Save(saved));
    // The tabs, semicolon and line break are part of the search, so a longer type name with the
    // same beginning would not match.
    EXPECT_NE(saved.find(std::string("\t\tType = ") + c.savedType + ";\n"), std::string::npos) << saved;
    EXPECT_EQ(region->GetParent(), scene->GetRoot());
  }
}

TEST_F(RegionFixture, MissingKeysTakeSoundDefaults) {
  auto data = Parse("[r]{ type = cube; }");
  auto* region = new RegionTrigger();
  region->Load(*data->FindSection("r"));
  // No location, rotation or scale: a unit box at the origin.
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeBox);
  EXPECT_EQ(region->GetBounds().min, Vector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(region->GetBounds().max, Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(region->IsEnabled());
  EXPECT_EQ(region->GetInstanceName(), "");
  std::string saved;
  ASSERT_TRUE(region->Save(saved));
  // Comparing the full text fixes the key order and the six decimals too. An empty instance name
  // writes no line at all.
  EXPECT_EQ(saved,
            "\t\tZone = 0;\n"
            "\t\tType = Cube;\n"
            "\t\tLocation = 0.000000 0.000000 0.000000;\n"
            "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
            "\t\tScale = 1.000000 1.000000 1.000000;\n"
            "\t\tenabled = 1;\n");
}

TEST_F(RegionFixture, EnabledAndZoneComeFromTheBlock) {
  // The zones must be in the scene before Load runs, since the parent is chosen during that call.
  auto* zone3 = new TriggerZoneStub(3);
  auto* zone7 = new TriggerZoneStub(7);
  scene->GetRoot()->AddChild(zone3);
  scene->GetRoot()->AddChild(zone7);
  auto data = Parse(
      "[a]{ type = sphere; Zone = 7; enabled = 0; instanceName = Gate_A; }"
      "[b]{ type = sphere; Zone = 9; ENABLED = 1; }"
      "[c]{ type = sphere; }");
  auto* a = new RegionTrigger();
  auto* b = new RegionTrigger();
  auto* c = new RegionTrigger();
  a->Load(*data->FindSection("a"));
  b->Load(*data->FindSection("b"));
  c->Load(*data->FindSection("c"));

  EXPECT_EQ(a->GetParent(), zone7);
  EXPECT_EQ(b->GetParent(), scene->GetRoot()) << "no zone node with that id";
  EXPECT_EQ(c->GetParent(), scene->GetRoot());
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_TRUE(b->IsEnabled());
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(a->GetInstanceName(), "Gate_A");

  std::string saved;
  ASSERT_TRUE(a->Save(saved));
  EXPECT_NE(saved.find("\t\tZone = 7;\n"), std::string::npos);
  // The key is written in lower case while the value keeps its capitals, and the line sits
  // directly before "enabled".
  EXPECT_NE(saved.find("\t\tinstancename = Gate_A;\n\t\tenabled = 0;\n"), std::string::npos);
}

TEST_F(RegionFixture, ARotatedCubeStaysRotatedThroughSaveAndLoad) {
  // A quarter turn about Y, already rounded to the six decimals Save prints, so no digits are lost
  // on the way out.
  auto data = Parse("[r]{ type = cube; Location = 1 0 -2; Scale = 4 2 1; Rotation = 0 0.707107 0 0.707107; }");
  auto* first = new RegionTrigger();
  first->Load(*data->FindSection("r"));
  ASSERT_EQ(first->GetShape(), RegionTrigger::kShapeOrientedBox);
  std::string saved;
  ASSERT_TRUE(first->Save(saved));
  EXPECT_EQ(saved,
            "\t\tZone = 0;\n"
            "\t\tType = Cube;\n"
            "\t\tLocation = 1.000000 0.000000 -2.000000;\n"
            "\t\tRotation = 0.000000 0.707107 0.000000 0.707107;\n"
            "\t\tScale = 4.000000 2.000000 1.000000;\n"
            "\t\tenabled = 1;\n");

  // Save writes just the body of a section, so the name and braces have to be put round it before
  // parsing.
  auto again = Parse("[r]{" + saved + "}");
  auto* second = new RegionTrigger();
  second->Load(*again->FindSection("r"));
  EXPECT_EQ(second->GetShape(), RegionTrigger::kShapeOrientedBox);
  std::string resaved;
  ASSERT_TRUE(second->Save(resaved));
  // Identical text after a second pass means that repeated saving does not drift.
  EXPECT_EQ(resaved, saved);
}

TEST_F(RegionFixture, SaveRefusesAnInstanceNameThatWouldNotReadBack) {
  auto* region = new RegionTrigger();
  scene->GetRoot()->AddChild(region);
  // Covers statement and brace characters, comment openers, a line break, and white space at
  // either end of the name.
  for (const char* name : {"a;b", "a{b", "a}b", "a//b", "a/*b", "a\nb", " lead", "trail\t"}) {
    region->SetInstanceName(name);
    // Filled beforehand to show that a refused Save leaves the caller's string untouched.
    std::string out = "kept";
    EXPECT_FALSE(region->Save(out)) << name;
    EXPECT_EQ(out, "kept");
  }
  // Inner spaces, a lone slash and square brackets are accepted, even though brackets also mark
  // section names.
  region->SetInstanceName("a b/c[d]");
  std::string out;
  EXPECT_TRUE(region->Save(out));
}

// Records the outlines asked for.
class DebugGeometryRecorder final : public RegionDebugGeometry {
 public:
  void AddBox(const Vector3& p, const Vector3& s, const Vector3& c, float life) override {
    Add("box", p, s, c, life);
  }
  // The rotation is not recorded, so the expected strings below say nothing about it. The same
  // goes for rectangles.
  void AddOrientedBox(const Vector3& p, const Quaternion&, const Vector3& s, const Vector3& c, float life) override {
    Add("oriented box", p, s, c, life);
  }
  void AddSphere(const Vector3& p, float radius, const Vector3& c, float life) override {
    Add("sphere", p, Vector3(radius, 0, 0), c, life);
  }
  // Height comes before radius here, the reverse of SetCylinder; the record puts radius first.
  void AddCylinder(const Vector3& p, float height, float radius, const Vector3& c, float life) override {
    Add("cylinder", p, Vector3(radius, height, 0), c, life);
  }
  void AddRectangle(const Vector3& p, const Quaternion&, const Vector3& s, const Vector3& c, float life) override {
    Add("rectangle", p, s, c, life);
  }

  std::vector<std::string> shapes;

 private:
  // Builds one line per outline in call order. With %g whole numbers print without decimals, which
  // keeps the expected strings short.
  void Add(const char* kind, const Vector3& p, const Vector3& s, const Vector3& c, float life) {
    shapes.push_back(FormatString("%s at %g %g %g size %g %g %g colour %g %g %g life %g", kind, double(p.x),
                                  double(p.y), double(p.z), double(s.x), double(s.y), double(s.z), double(c.x),
                                  double(c.y), double(c.z), double(life)));
  }
};

// Seven DrawDebug calls yield five records, as the first two have no recorder or no shape. The
// name picks the colour: red for "AreaLoad_crypt", blue for "healthwaypoint07" and green for
// "door".
TEST_F(RegionFixture, DrawDebugOutlinesTheShapeInTheNamesColour) {
  DebugGeometryRecorder recorder;
  auto* region = new RegionTrigger();
  scene->GetRoot()->AddChild(region);

  region->SetName("AreaLoad_crypt");
  region->DrawDebug();  // nothing installed yet
  RegionTrigger::SetDebugGeometry(&recorder);
  region->DrawDebug();  // no shape
  region->SetAxisAlignedBox(Vector3(1, 2, 3), Vector3(2, 4, 6));
  region->DrawDebug();
  region->SetName("healthwaypoint07");
  region->SetSphere(Vector3(0, 1, 0), 2.0f);
  region->DrawDebug();
  region->SetName("door");
  // Recorded with height 3, so the stored half height is doubled again before drawing.
  region->SetCylinder(Vector3(0, 0, 0), 1.0f, 3.0f);
  region->DrawDebug();
  region->SetOrientedShape(Vector3(0, 0, 0), Quaternion(), Vector3(2, 0, 4), false);
  region->DrawDebug();
  region->SetOrientedShape(Vector3(0, 0, 0), Quaternion(), Vector3(2, 1, 4), true);
  region->DrawDebug();
  // The recorder is a local variable, so the static pointer must be cleared before it goes out of
  // scope.
  RegionTrigger::SetDebugGeometry(nullptr);

  EXPECT_EQ(recorder.shapes, (std::vector<std::string>{
                                 "box at 1 2 3 size 2 4 6 colour 1 0 0 life -1",
                                 "sphere at 0 1 0 size 2 0 0 colour 0 0 1 life -1",
                                 "cylinder at 0 0 0 size 1 3 0 colour 0 1 0 life -1",
                                 "rectangle at 0 0 0 size 2 0 4 colour 0 1 0 life -1",
                                 "oriented box at 0 0 0 size 2 1 4 colour 0 1 0 life -1",
                             }));
}

// Needs no fixture, because the created nodes never join a scene; for the same reason each one is
// deleted by hand.
TEST(RegionTriggerType, IsRegisteredUnderItsNameInAnyCase) {
  for (const char* name : {"RegionTrigger", "regiontrigger", "REGIONTRIGGER"}) {
    TorvaSceneNode* node = NodeTypeRegistry::Instance().Create(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_NE(dynamic_cast<RegionTrigger*>(node), nullptr);
    EXPECT_EQ(node->GetKind(), TorvaSceneNode::kKindRegion);
    delete node;
  }
}

}  // namespace
