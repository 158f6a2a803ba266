// The heap allocations of a zone's frames once it has settled (each bayou and carnival zone,
// and the crypt city's and sewers' zones that once allocated every frame): the
// zone is loaded, its load screen fades, it plays a while untouched (nothing recorded),
// and then the engine's count of allocations over a stretch of frames must stay within
// the zone's pinned bound (a count, not a time). A bound that is broken means a frame
// took to allocating what it used to keep; one far above its count may be lowered.
// Skipped where global new is not the engine's (sanitizer builds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "foundation/EngineAllocator.h"
#include "kit/GameKit.h"
#include "kit/KitAllocations.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

// The kit's device records each frame's draws and calls for the tests that read them; a
// player's device keeps no such record, so its allocations are left out.
void StopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr;
  ASSERT_NE(device, nullptr);
  device->SetRecordDraws(false);
  device->SetRecordCalls(false);
}

constexpr int kSettleFrames = 600;
constexpr int kCountedFrames = 120;

struct ZoneBound {
  const char* level;
  const char* zone;
  // The most allocations the counted frames may make.
  std::uint64_t bound;
};

void PrintTo(const ZoneBound& z, std::ostream* out) { *out << z.level << "/" << z.zone; }

class KitZoneAllocations : public ::testing::TestWithParam<ZoneBound> {};

TEST_P(KitZoneAllocations, SettledFramesAllocateNoMoreThanTheZonesBound) {
  if (!kit_allocations::NewIsCounted()) GTEST_SKIP() << "global new is not the engine's in this build";
  const ZoneBound& z = GetParam();
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  // Each zone is loaded by hand: this tests a zone's frame allocations alone.
  ASSERT_TRUE(kit.LoadLevel(z.level, z.zone)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(kit.Step(kSettleFrames));
  StopRecordingDraws();
  ASSERT_TRUE(kit.Step(1));
  const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
  ASSERT_TRUE(kit.Step(kCountedFrames));
  const std::uint64_t allocations = EngineAllocator::GetStats().totalAllocations - before;
  ASSERT_EQ(kit.CurrentZone(), z.zone) << "the zone was left while it was counted";
  RecordProperty("allocations", static_cast<int>(allocations));
  std::printf("%s/%s: %llu allocations in %d frames\n", z.level, z.zone, static_cast<unsigned long long>(allocations),
              kCountedFrames);
  EXPECT_LE(allocations, z.bound) << z.level << "/" << z.zone << " over " << kCountedFrames << " frames";
}

// Each bound is the zone's count when it was pinned, with a quarter more for headroom and
// never under one allocation in ten frames. Most zones' settled frames allocate nothing;
// what is left is things made as the zone plays (one-shot sounds, the fan boat's wake, an
// onion's sounds, the counselor's zombies' moans). The jam's long camera names, the
// counselor's moving lamp and the stealth room's searchlight fog once allocated every frame.
INSTANTIATE_TEST_SUITE_P(, KitZoneAllocations,
                         ::testing::Values(ZoneBound{"bayou", "crawdadjimmys", 12},
                                           ZoneBound{"bayou", "crawdadtest", 105},
                                           ZoneBound{"bayou", "earthwoodandwater", 18},
                                           ZoneBound{"bayou", "hurricanehannah", 12},
                                           ZoneBound{"bayou", "jimmysfanboat", 550},
                                           ZoneBound{"bayou", "oniontest", 380},
                                           ZoneBound{"bayou", "pellardsship", 12},
                                           ZoneBound{"bayou", "sausageworks", 12},
                                           ZoneBound{"bayou", "subpond", 12},
                                           ZoneBound{"bayou", "thebogwallow", 660},
                                           ZoneBound{"carnival", "bumpercarbumpoff", 12},
                                           ZoneBound{"carnival", "houseomirrors", 12},
                                           ZoneBound{"carnival", "insidevexmobot", 12},
                                           ZoneBound{"carnival", "landorides", 20},
                                           ZoneBound{"cryptcity", "gatekeeperjam", 12},
                                           ZoneBound{"cryptcity", "zombieguidancecounselor", 138},
                                           ZoneBound{"sewers", "stealthRoom", 12}),
                         [](const ::testing::TestParamInfo<ZoneBound>& info) {
                           return std::string(info.param.level) + "_" + info.param.zone;
                         });

}  // namespace
