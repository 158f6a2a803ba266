/*
 * Checks the reader of the binary effect format, first on images it must load and then on damaged
 * ones it must refuse. Each test fills a description, has FlyBuilder lay it out as bytes and
 * passes them through Read, which gives the reader its own copy. The first tests follow emitters,
 * curves, forces and texture names from the description to the loaded objects. The later ones
 * share FullImage, cut or patch it, and expect a refusal that leaves the target effect untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "particles/FFlyEffect.h"
#include "particles/FFlyForce.h"
#include "ParticleTestSupport.h"
#include "tools/flybuild/FlyBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads through an exact-size heap copy, so a read past the end is a sanitizer error.
bool Read(const Bytes& image, FFlyEffect& effect) {
  // An empty image gets a one-byte buffer but is still passed with size 0, so the reader must go
  // by the size and not by the pointer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size() + (image.empty() ? 1 : 0)]);
  // An empty vector may have null data, which memcpy must not be given even for zero bytes.
  if (!image.empty()) std::memcpy(copy.get(), image.data(), image.size());
  return ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, copy.get(), image.size());
}

// Makes a curve of kind 2 with keys in channel 0 only. A key is a time and a fraction, and the
// fraction picks a value between the two ends the definition holds for that target: with ends 0
// and 10, a fraction of 0.5 gives 5.
FlyControllerDescription Curve(uint16_t target, std::vector<FlyKeyDescription> keys) {
  FlyControllerDescription controller;
  controller.target = target;
  controller.kind = 2;
  controller.keys[0] = std::move(keys);
  return controller;
}

class FlyFileTest : public ParticleTest {};

TEST_F(FlyFileTest, NoEmittersLoadsAnEmptyEffectWithItsFlags) {
  FlyDescription description;
  description.flags = FlyFormat::kRemoveWhenDone | FlyFormat::kLimitedDuration;
  description.duration = 2.5f;
  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  EXPECT_TRUE(effect.emitters.empty());
  EXPECT_EQ(effect.flags, 6u);
  EXPECT_EQ(effect.duration, 2.5f);
}

TEST_F(FlyFileTest, EmitterRecordsGiveTheirPlaceDefinitionAndTextures) {
  FlyDescription description;
  FlyEmitterDescription first;
  first.position = {1.0f, 2.0f, 3.0f};
  // The components are x, y, z, w, with the sine and cosine of half the angle in y and w.
  first.rotation = Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);  // 90 degrees about Y
  first.definition.maxParticles = 77;
  first.definition.flags = FFlyEmitter::kFlagAdditive | FFlyEmitter::kFlagBillboard;
  first.definition.endSize[0] = 0.25f;
  first.textures = {"smoke.dds", "fire.dds"};
  FlyEmitterDescription second;
  // Both emitters name fire.dds, and each must still get its own list in its own order.
  second.textures = {"fire.dds"};
  description.emitters = {first, second};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  ASSERT_EQ(effect.emitters.size(), 2u);
  const FFlyEmitter& emitter = *effect.emitters[0].emitter;
  EXPECT_EQ(emitter.GetDefinition().maxParticles, 77u);
  EXPECT_EQ(emitter.GetDefinition().flags, 0x50u);
  EXPECT_EQ(emitter.GetDefinition().endSize[0], 0.25f);
  const Matrix4& local = emitter.GetLocalMatrix();
  // Row 0 is where the X axis goes and row 3 is the translation, as vectors are rows here.
  EXPECT_NEAR(local.m[0][2], -1.0f, 1e-6f);  // +X turned onto -Z
  EXPECT_EQ(local.m[3][0], 1.0f);
  EXPECT_EQ(local.m[3][1], 2.0f);
  EXPECT_EQ(local.m[3][2], 3.0f);
  EXPECT_EQ(effect.emitters[0].textureNames, (std::vector<std::string>{"smoke.dds", "fire.dds"}));
  EXPECT_EQ(effect.emitters[1].textureNames, (std::vector<std::string>{"fire.dds"}));
}

TEST_F(FlyFileTest, RecordsOfTargetsWithoutAControllerAreSteppedOver) {
  FlyDescription description;
  FlyEmitterDescription emitter;
  emitter.definition.spawnRate[0] = 0.0f;
  emitter.definition.spawnRate[1] = 10.0f;
  emitter.definition.SetKind(5, 2);
  // Kind 0 leaves target 14 without a controller although the file has a record for it; 99 below
  // is not a target at all.
  emitter.definition.SetKind(14, 0);
  // The records hold three, one and two keys, so a reader that skipped a fixed distance would miss
  // the last one.
  emitter.controllers = {Curve(14, {{0.0f, 1.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}}), Curve(99, {{1.0f, 0.3f}}),
                         Curve(5, {{1.0f, 1.0f}, {2.0f, 0.0f}})};
  description.emitters = {emitter};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  const FFlyEmitter& loaded = *effect.emitters[0].emitter;
  EXPECT_EQ(loaded.GetController(14), nullptr);
  // The record after the skipped ones: (1, 1), (2, 0), rising from (0, 0).
  EXPECT_FLOAT_EQ(loaded.Value(5, 0.5), 5.0f);
  EXPECT_FLOAT_EQ(loaded.Value(5, 1.5), 5.0f);
  // After the last key the curve holds its final fraction of 0 instead of starting again.
  EXPECT_FLOAT_EQ(loaded.Value(5, 3.0), 0.0f);
}

TEST_F(FlyFileTest, AScalarRecordSpansAllThreeKeyRunsButLoadsOnlyItsOwnChannel) {
  FlyDescription description;
  FlyEmitterDescription emitter;
  emitter.definition.lifetime[0] = 0.0f;
  emitter.definition.lifetime[1] = 1.0f;
  emitter.definition.SetKind(6, 2);
  emitter.definition.SetKind(5, 2);
  emitter.definition.spawnRate[0] = 0.0f;
  emitter.definition.spawnRate[1] = 100.0f;
  FlyControllerDescription life = Curve(6, {{2.0f, 1.0f}});
  life.channels = 1;
  // One channel is in use, yet all three key runs take up room in the record. The runs have
  // different lengths, and their large values would stand out if they were loaded by mistake.
  life.keys[1] = {{0.0f, 9.0f}, {0.1f, 9.0f}};
  life.keys[2] = {{0.0f, 7.0f}, {0.1f, 7.0f}, {0.2f, 7.0f}};
  emitter.controllers = {life, Curve(5, {{1.0f, 0.5f}})};
  description.emitters = {emitter};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  const FFlyEmitter& loaded = *effect.emitters[0].emitter;
  EXPECT_FLOAT_EQ(loaded.Value(6, 1.0), 0.5f);   // channel 0 alone: half way to (2, 1)
  // Found only if the reader stepped over all six keys of the record before: 0.5 of the range 0 to
  // 100.
  EXPECT_FLOAT_EQ(loaded.Value(5, 1.0), 50.0f);  // the next record was found
}

TEST_F(FlyFileTest, ConstantForcesFoldIntoTheConstantAccelerationWhateverTheFileHeld) {
  FlyDescription description;
  description.forces = {FlyForceDescription::Constant({0.0f, -9.8f, 0.0f})};
  FlyEmitterDescription emitter;
  // Must be overwritten, not added to: the two forces alone give (1, -9.8, 0), while adding them
  // to these sevens would give (8, -2.8, 7).
  emitter.definition.constantAcceleration = {7.0f, 7.0f, 7.0f};
  emitter.forces = {FlyForceDescription::Constant({1.0f, 0.0f, 0.0f})};
  description.emitters = {emitter};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  const FFlyEmitter& loaded = *effect.emitters[0].emitter;
  EXPECT_EQ(loaded.GetDefinition().constantAcceleration, (Vector3{1.0f, -9.8f, 0.0f}));
  // Constant forces live on only in the acceleration; an object as well would apply them twice.
  EXPECT_TRUE(loaded.GetForces().empty());
}

TEST_F(FlyFileTest, EffectWideForcesBecomeEachEmittersOwnObjects) {
  FlyDescription description;
  description.forces = {FlyForceDescription::Wind({0.0f, 0.5f, 0.0f}, 2.0f)};
  description.emitters.resize(3);
  description.emitters[1].forces = {FlyForceDescription::Floor(0.5f, -1.0f)};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  ASSERT_EQ(effect.emitters.size(), 3u);
  std::vector<const FFlyForce*> winds;
  for (const FFlyEmitterEntry& entry : effect.emitters) {
    ASSERT_FALSE(entry.emitter->GetForces().empty());
    // Effect-wide forces come first in each emitter's list, so the wind is at index 0 even for the
    // emitter that has a floor of its own.
    const auto* wind = dynamic_cast<const FFlyWind*>(entry.emitter->GetForces()[0].get());
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->acceleration, (Vector3{0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(wind->speedLimit, 2.0f);
    // Emitters own their forces through unique pointers, so one wind shared by two of them would
    // be deleted twice.
    for (const FFlyForce* other : winds) EXPECT_NE(other, wind);
    winds.push_back(wind);
  }
  // The emitter's own records follow the effect-wide ones.
  ASSERT_EQ(effect.emitters[1].emitter->GetForces().size(), 2u);
  const auto* floor = dynamic_cast<const FFlyFloor*>(effect.emitters[1].emitter->GetForces()[1].get());
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->restitution, 0.5f);
  EXPECT_EQ(floor->height, -1.0f);
}

TEST_F(FlyFileTest, EveryForceTypeReadsItsOwnPartAndUnknownTypesAreSkipped) {
  FlyDescription description;
  FlyEmitterDescription emitter;
  FlyForceDescription unknown = FlyForceDescription::Wind({1.0f, 1.0f, 1.0f}, 1.0f);
  // The record keeps the wind's contents under a type the reader does not know. It stands between
  // two known ones, so the attractor is read correctly only if the skipped record is passed over
  // in full.
  unknown.type = 5;
  emitter.forces = {FlyForceDescription::Vortex(0.5f, 3.0f, {0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 3.0f}), unknown,
                    FlyForceDescription::Attractor(4.0f, 1.0f, 6.0f, {-1.0f, -2.0f, -3.0f})};
  description.emitters = {emitter};

  FFlyEffect effect;
  ASSERT_TRUE(Read(FlyBuilder::Build(description), effect));
  const auto& forces = effect.emitters[0].emitter->GetForces();
  ASSERT_EQ(forces.size(), 2u);
  const auto* vortex = dynamic_cast<const FFlyVortex*>(forces[0].get());
  const auto* attractor = dynamic_cast<const FFlyAttractor*>(forces[1].get());
  ASSERT_NE(vortex, nullptr);
  ASSERT_NE(attractor, nullptr);
  EXPECT_EQ(vortex->coneAngle, 0.5f);
  EXPECT_EQ(vortex->strength, 3.0f);
  EXPECT_EQ(vortex->axis, (Vector3{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(vortex->centre, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(attractor->strength, 4.0f);
  EXPECT_EQ(attractor->innerRadius, 1.0f);
  EXPECT_EQ(attractor->outerRadius, 6.0f);
  EXPECT_EQ(attractor->centre, (Vector3{-1.0f, -2.0f, -3.0f}));
}

// --- Broken files: each is refused whole and nothing is read outside the image.

// Two emitters with curves, forces and textures: every table of the format is present.
Bytes FullImage() {
  FlyDescription description;
  description.forces = {FlyForceDescription::Constant({0.0f, -1.0f, 0.0f}), FlyForceDescription::Wind({}, 1.0f)};
  for (int i = 0; i < 2; ++i) {
    FlyEmitterDescription emitter;
    // The definition's kind decides whether a controller exists for the target, so it is set here
    // as well as in the records below.
    emitter.definition.SetKind(5, 3);
    emitter.definition.SetKind(9, 2);
    FlyControllerDescription rate = Curve(5, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    rate.kind = 3;
    FlyControllerDescription colour = Curve(9, {{1.0f, 1.0f}});
    colour.channels = 3;
    colour.keys[1] = {{1.0f, 0.5f}};
    // The three colour runs have one, one and two keys, so confusing one run's length with
    // another's would shift what follows.
    colour.keys[2] = {{1.0f, 0.0f}, {2.0f, 1.0f}};
    emitter.controllers = {rate, colour};
    emitter.forces = {FlyForceDescription::Floor(0.5f, 0.0f)};
    // The emitters share a.dds and differ in the second name, so the string table holds three
    // names for four uses.
    emitter.textures = {"a.dds", i == 0 ? "bb.dds" : "ccc.dds"};
    description.emitters.push_back(emitter);
  }
  return FlyBuilder::Build(description);
}

// Offsets in the file count from the start of the image, so the value can be used directly as a
// position in it. The first emitter must have a controller, as it does in FullImage.
uint32_t FirstController(const Bytes& image) { return FlyImage::GetU32(image, FlyImage::EmitterField(image, 0, FlyImage::kControllerOffset)); }

TEST_F(FlyFileTest, TheFullImageLoads) {
  FFlyEffect effect;
  ASSERT_TRUE(Read(FullImage(), effect));
  ASSERT_EQ(effect.emitters.size(), 2u);
  EXPECT_EQ(effect.emitters[1].textureNames, (std::vector<std::string>{"a.dds", "ccc.dds"}));
  // The constant force was folded away, which leaves the effect-wide wind and the emitter's own
  // floor.
  EXPECT_EQ(effect.emitters[1].emitter->GetForces().size(), 2u);
}

TEST_F(FlyFileTest, EveryShorterPrefixIsRefused) {
  const Bytes full = FullImage();
  // Runs from no bytes at all up to one byte short, where only the terminator of the last string
  // is missing.
  for (size_t size = 0; size < full.size(); ++size) {
    FFlyEffect effect;
    ASSERT_FALSE(Read(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)), effect)) << size;
    EXPECT_TRUE(effect.emitters.empty());
  }
}

TEST_F(FlyFileTest, CorruptedFieldsAreRefusedWhole) {
  using Patch = std::function<void(Bytes&)>;
  // Patches the second emitter, so the reader has already dealt with a good first one when it
  // meets the damage and must discard that too.
  const auto emitterField = [](uint32_t field, uint32_t value) {
    // Captured by value, because the patch runs after the lambda that made it has returned.
    return Patch([=](Bytes& image) { FlyImage::PutU32(image, FlyImage::EmitterField(image, 1, field), value); });
  };
  const auto header = [](uint32_t field, uint32_t value) {
    return Patch([=](Bytes& image) { FlyImage::PutU32(image, field, value); });
  };
  // The head fields of a controller record are 16 bits wide, hence PutU16; the patch goes into the
  // first emitter's first record.
  const auto controllerHead = [](uint32_t field, uint16_t value) {
    return Patch([=](Bytes& image) { FlyImage::PutU16(image, FirstController(image) + field, value); });
  };
  struct Case {
    const char* name;
    Patch patch;
  };
  // Many of these numbers are chosen to wrap in 32-bit arithmetic. A name list entry takes four
  // bytes, so a count of 0x40000000 multiplies out to exactly 2^32, which wraps to 0 and would
  // pass a plain size check. Offsets close to 0xFFFFFFFF wrap in the same way once a length is
  // added.
  const Case cases[] = {
      {"wrong magic", header(FlyImage::kMagic, 0x594C4647u)},
      {"wrong version", header(FlyImage::kVersion, 4)},
      {"wrong definition size", header(FlyImage::kDefinitionSize, 336)},
      {"huge emitter count", header(FlyImage::kEmitterCount, 0xFFFFFFFFu)},
      {"one emitter too many", header(FlyImage::kEmitterCount, 3)},
      {"emitter table wraps", header(FlyImage::kEmitterOffset, 0xFFFFFF00u)},
      {"huge effect force count", header(FlyImage::kForceCount, 0x10000000u)},
      {"effect forces wrap", header(FlyImage::kForceOffset, 0xFFFFFFF0u)},
      {"string table past the end", header(FlyImage::kStringTable, 0xFFFFFFFCu)},
      {"string pool wraps", header(FlyImage::kStringPool, 0xFFFFFFFFu)},
      {"huge controller count", emitterField(FlyImage::kControllerCount, 0xFFFFFFFFu)},
      {"controllers past the end", emitterField(FlyImage::kControllerOffset, 0xFFFFFFF8u)},
      {"huge force count", emitterField(FlyImage::kEmitterForceCount, 0x02000000u)},
      {"forces wrap", emitterField(FlyImage::kEmitterForceOffset, 0xFFFFFFE0u)},
      {"huge name count", emitterField(FlyImage::kNameCount, 0x40000000u)},
      {"name list wraps", emitterField(FlyImage::kNameList, 0xFFFFFFFEu)},
      {"four channels", controllerHead(FlyImage::kChannels, 4)},
      {"key run past the end", controllerHead(FlyImage::kKeyCounts + 4, 0xFFFF)},
      {"loaded key run past the end",
       [](Bytes& image) {
         const uint32_t last = FlyImage::GetU32(image, FlyImage::EmitterField(image, 1, FlyImage::kControllerOffset));
         // The first count belongs to channel 0, which is loaded, whereas the case before damages
         // the third run, which a scalar curve only steps over. Both must be checked against the
         // end of the image.
         FlyImage::PutU16(image, last + FlyImage::kKeyCounts, 0xFFFF);
       }},
      {"name index past the table",
       [](Bytes& image) {
         const uint32_t list = FlyImage::GetU32(image, FlyImage::EmitterField(image, 1, FlyImage::kNameList));
         // The second entry of the list now asks for string 3, one past the table, whose three
         // names have the indices 0 to 2.
         FlyImage::PutU32(image, list + 4, 3);
       }},
      {"huge name index",
       [](Bytes& image) {
         const uint32_t list = FlyImage::GetU32(image, FlyImage::EmitterField(image, 0, FlyImage::kNameList));
         // Times four this index wraps to 0, so without a check it would pass for the first
         // string.
         FlyImage::PutU32(image, list, 0x40000000u);
       }},
      {"string offset past the pool",
       [](Bytes& image) { FlyImage::PutU32(image, FlyImage::GetU32(image, FlyImage::kStringTable), static_cast<uint32_t>(image.size())); }},
      {"string offset wraps",
       [](Bytes& image) { FlyImage::PutU32(image, FlyImage::GetU32(image, FlyImage::kStringTable), 0xFFFFFFF0u); }},
      {"unterminated last string", [](Bytes& image) { image.back() = 's'; }},
  };
  const Bytes full = FullImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up from one to the next.
    Bytes image = full;
    c.patch(image);
    FFlyEffect effect;
    EXPECT_FALSE(Read(image, effect));
    EXPECT_TRUE(effect.emitters.empty());
    EXPECT_EQ(effect.flags, 0u);
  }
}

TEST_F(FlyFileTest, ARefusedFileLeavesTheTargetAsItWas) {
  FFlyEffect effect;
  ASSERT_TRUE(Read(FullImage(), effect));
  Bytes broken = FullImage();
  // The last byte of the image is the terminator of the last string, so everything before it is
  // still good.
  broken.back() = 'x';
  EXPECT_FALSE(Read(broken, effect));
  // The two emitters of the first read survive, so the reader may change the target only once the
  // whole image has proved good.
  EXPECT_EQ(effect.emitters.size(), 2u);
  DestroyFlyEffect(effect);
  EXPECT_TRUE(effect.emitters.empty());
}

}  // namespace
