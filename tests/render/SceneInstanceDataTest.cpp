// The scene renderer's instance data: bone pages, the page upload, the 88-byte record layout
// and its stream.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "TorvaRendererTestFixture.h"
#include "platform/GpuDevice.h"
#include "platform/HeadlessGpu.h"
#include "render/device/RenderContext.h"
#include "render/scene/SceneInstanceData.h"
#include "render/shaders/ShaderConstants.h"

namespace {

// Checks how runs are packed. A run stays within one page: it goes behind the last run while it
// still fits, and otherwise starts at entry 0 of a new page. A page takes 1364 entries of 12
// floats, so 1000 + 364 fills page 0 and the next single entry opens page 1. A refused request
// opens no page, which is why 1364 lands on page 2 right after the two failures.
TEST(SceneInstanceDataPages, ANewPageOpensWhenTheRequestNoLongerFits) {
  SceneInstanceData data;
  struct Step {
    uint32_t count;
    bool ok;
    uint32_t first, page;
  } steps[] = {
      {1000, true, 0, 0},  {364, true, 1000, 0},  // exactly fills page 0
      {1, true, 0, 1},     {1363, true, 1, 1},     // exactly fills page 1
      {0, false, 0, 0},    {1365, false, 0, 0},    // nothing, or more than a page
      {1364, true, 0, 2},  {2, true, 0, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.count);
    float* out = nullptr;
    uint32_t first = 99, page = 99;
    EXPECT_EQ(data.AllocateInstanceData(s.count, out, first, page), s.ok);
    if (!s.ok) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    EXPECT_EQ(first, s.first);
    EXPECT_EQ(page, s.page);
    ASSERT_NE(out, nullptr);
    // first counts entries and the pointers count floats, hence the 12: a run at entry 1000 starts
    // 12000 floats into the page.
    EXPECT_EQ(out, data.GetPageData(page) + first * 12);
    // The whole run is writable (ASan watches the end of the page).
    out[s.count * 12 - 1] = float(s.count);
  }
  EXPECT_EQ(data.GetPageCount(), 4u);
  EXPECT_EQ(data.GetPageEntryCount(0), 1364u);
  EXPECT_EQ(data.GetPageEntryCount(1), 1364u);
  EXPECT_EQ(data.GetPageEntryCount(3), 2u);
  EXPECT_EQ(data.GetPageEntryCount(4), 0u);
  EXPECT_EQ(data.GetPageData(4), nullptr);

  // Reset leaves one empty page rather than none, and the next run starts again at entry 0 of page
  // 0.
  data.Reset();
  EXPECT_EQ(data.GetPageCount(), 1u);
  EXPECT_EQ(data.GetPageEntryCount(0), 0u);
  float* out = nullptr;
  uint32_t first = 9, page = 9;
  ASSERT_TRUE(data.AllocateInstanceData(5, out, first, page));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(page, 0u);
}

// One model's preparation as the model code does it: its bone run (0 for none) filled with
// a marker, one record naming the run, a shadow entry.
ModelDrawRecord PrepareModel(SceneInstanceData& data, uint32_t bones, float marker) {
  ModelDrawRecord draw;
  ModelInstanceFields fields;
  if (bones != 0) {
    float* out = nullptr;
    // The run's position is split: its first entry goes into the instance record, its page into
    // the draw record. Both have to be corrected when the run moves to another object.
    EXPECT_TRUE(data.AllocateInstanceData(bones, out, fields.firstBone, draw.bonePage));
    // Callers keep the markers 100000 apart and the longest run has 1364 * 12 = 16368 floats, so
    // no two runs share a value. All are whole numbers that a float holds exactly.
    for (uint32_t i = 0; i < bones * 12; ++i) out[i] = marker + float(i);
  } else {
    // A model without bones allocates nothing and names no page, and its draw must come out of a
    // later rebase with kNoPage unchanged.
    draw.bonePage = SceneInstanceData::kNoPage;
  }
  fields.flags = static_cast<uint32_t>(marker);
  uint8_t* bytes = nullptr;
  draw.instanceIndex = data.AppendInstanceRecord(bytes);
  WriteModelInstanceRecord(bytes, fields);
  data.GetShadowBucket().push_back({nullptr, Matrix4{}});
  data.GetShadowBucket().back().world.m[3][0] = marker;
  return draw;
}

// Splits the same six preparations between two objects, appends the second to the first and
// expects the result of preparing all in one. In one pass the runs take page 0 (700), page 1 (700
// and 5), page 2 (1364) and page 3 (3). With a cut at 3 the second object has the 5 at entry 0 of
// its own page 0, and it has to end up at entry 700 of page 1.
TEST(SceneInstanceDataAppend, PreparationsInPiecesAppendToWhatOnePassWouldHaveMade) {
  // Runs chosen so that the pieces' pages break differently from the whole: 700 + 700
  // overflows a page, 5 then fits behind the second 700.
  const uint32_t bones[] = {700, 0, 700, 5, 1364, 3};
  SceneInstanceData whole;
  std::vector<ModelDrawRecord> expected;
  for (size_t i = 0; i < std::size(bones); ++i) expected.push_back(PrepareModel(whole, bones[i], float(i * 100000)));

  // Records rebased in their order, and backwards (each then away from the run found last).
  for (const auto& [cut, backwards] : std::vector<std::pair<size_t, bool>>{
           {1, false}, {2, false}, {3, false}, {5, false}, {1, true}, {2, true}}) {
    SCOPED_TRACE(testing::Message() << cut << (backwards ? " backwards" : ""));
    SceneInstanceData first;
    SceneInstanceData second;
    std::vector<ModelDrawRecord> draws;
    for (size_t i = 0; i < std::size(bones); ++i) {
      draws.push_back(PrepareModel(i < cut ? first : second, bones[i], float(i * 100000)));
    }
    // Append returns the base that Rebase needs to correct the draws prepared in second. Each
    // Rebase call is given second as well, so it is left untouched until the last one.
    const SceneInstanceData::AppendBase base = first.Append(second);
    // Only the draws from second are rebased; those before the cut already name their final
    // places. With a cut at 2, forwards visits draws 2, 3, 4, 5 and backwards 5, 4, 3, 2.
    for (size_t n = 0; n < draws.size() - cut; ++n) {
      first.Rebase(second, base, draws[backwards ? draws.size() - 1 - n : cut + n]);
    }

    for (size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].instanceIndex, expected[i].instanceIndex) << i;
      EXPECT_EQ(draws[i].bonePage, expected[i].bonePage) << i;
    }
    // The records hold each run's first entry, so equal bytes mean that these were corrected along
    // with the draw records.
    EXPECT_EQ(first.GetInstanceBytes(), whole.GetInstanceBytes());
    ASSERT_EQ(first.GetPageCount(), whole.GetPageCount());
    for (uint32_t page = 0; page < whole.GetPageCount(); ++page) {
      ASSERT_EQ(first.GetPageEntryCount(page), whole.GetPageEntryCount(page)) << page;
      EXPECT_EQ(std::memcmp(first.GetPageData(page), whole.GetPageData(page),
                            whole.GetPageEntryCount(page) * SceneInstanceData::kBoneEntryBytes),
                0)
          << page;
    }
    ASSERT_EQ(first.GetShadowBucket().size(), whole.GetShadowBucket().size());
    for (size_t i = 0; i < whole.GetShadowBucket().size(); ++i) {
      EXPECT_EQ(first.GetShadowBucket()[i].world.m[3][0], whole.GetShadowBucket()[i].world.m[3][0]);
    }
  }
}

// Compares the whole 88-byte record with bytes worked out by hand. The flags 0x180 | 0x41 make
// 0x1C1 and so come out as C1 01 00 00. The floats at offsets 32, 36, 48 and 52 come out as 0, 6,
// 1 and 6 though the test sets no field for them.
TEST(SceneInstanceDataRecord, FieldsLandAtTheirOffsetsLittleEndian) {
  ModelInstanceFields f;
  f.lightSlots[0] = 2;
  f.lightSlots[1] = 0xFF;
  f.lightSlots[2] = 7;
  f.lightSlots[3] = 1;
  f.lightTypes[0] = 1;
  f.lightTypes[1] = 2;
  f.lightTypes[2] = 3;
  f.lightTypes[3] = 0xFF;
  f.firstBone = 0x01020304u;
  f.flags = 0x180u | 0x41u;
  f.blendMode = 15;
  f.uvOffset0[0] = 0.5f;
  f.uvOffset0[1] = -1.0f;
  f.uvOffset1[0] = 2.0f;
  f.uvOffset1[1] = 0.25f;
  f.materialValue = 1.0f;
  f.alphaReference = 200.0f;
  f.glowThickness = 3.0f;
  f.specularValue = 16.0f;
  f.colour = 0xFF804020u;
  f.specularColour = 0x11223344u;
  f.opacityColour = 0x7FFFFFFFu;
  f.glowColour = 0xFF00FF00u;
  // The 0xEE filling makes untouched bytes visible: offsets 20 to 23 keep it, so the writer leaves
  // them as the provider of the memory had them.
  std::vector<uint8_t> record(88, 0xEE);
  WriteModelInstanceRecord(record.data(), f);

  // offset: bytes, little-endian; floats as their IEEE bits.
  const std::vector<uint8_t> golden = {
      0x02, 0xFF, 0x07, 0x01,  // 0 light slots
      0x01, 0x02, 0x03, 0xFF,  // 4 light types
      0x04, 0x03, 0x02, 0x01,  // 8 first bone
      0xC1, 0x01, 0x00, 0x00,  // 12 flags
      0x0F, 0x00, 0x00, 0x00,  // 16 blend mode
      0xEE, 0xEE, 0xEE, 0xEE,  // 20 not written
      0x00, 0x00, 0x00, 0x3F,  // 24 u 0.5
      0x00, 0x00, 0x80, 0xBF,  // 28 v -1
      0x00, 0x00, 0x00, 0x00,  // 32 0
      0x00, 0x00, 0xC0, 0x40,  // 36 6
      0x00, 0x00, 0x00, 0x40,  // 40 u 2
      0x00, 0x00, 0x80, 0x3E,  // 44 v 0.25
      0x00, 0x00, 0x80, 0x3F,  // 48 1
      0x00, 0x00, 0xC0, 0x40,  // 52 6
      0x00, 0x00, 0x80, 0x3F,  // 56 material value 1
      0x00, 0x00, 0x48, 0x43,  // 60 alpha reference 200
      0x00, 0x00, 0x40, 0x40,  // 64 glow thickness 3
      0x00, 0x00, 0x80, 0x41,  // 68 specular 16
      0x20, 0x40, 0x80, 0xFF,  // 72 colour, blue first
      0x44, 0x33, 0x22, 0x11,  // 76 specular colour
      0xFF, 0xFF, 0xFF, 0x7F,  // 80 opacity in alpha
      0x00, 0xFF, 0x00, 0xFF,  // 84 glow colour
  };
  EXPECT_EQ(record, golden);
}

using SceneInstanceDataGpu = HeadlessRendererTest;

// Counts the maps of the bone constant buffer to see which page requests really upload. Only the
// last page sent is remembered: asking for 0, 0, 1, 1, 0 maps at the first 0, the first 1 and the
// last 0.
TEST_F(SceneInstanceDataGpu, APageIsUploadedOnlyWhenItDiffersFromTheLastOne) {
  MakeRenderer();
  RenderContext& context = *renderer_->GetContext();
  platform::GpuBuffer* bones = context.GetConstantBuffer(kVSBoneConst).buffer.get();
  ASSERT_NE(bones, nullptr);
  // An entry is 12 floats of 4 bytes, 48 bytes in all. The buffer has room for 1365 of them, one
  // more than a page takes.
  EXPECT_EQ(context.GetConstantBuffer(kVSBoneConst).size, 1365u * 48u);

  SceneInstanceData data;
  float* out = nullptr;
  uint32_t first = 0, page = 0;
  ASSERT_TRUE(data.AllocateInstanceData(1364, out, first, page));
  for (uint32_t i = 0; i < 1364 * 12; ++i) out[i] = float(i);
  ASSERT_TRUE(data.AllocateInstanceData(2, out, first, page));
  ASSERT_EQ(page, 1u);
  for (uint32_t i = 0; i < 24; ++i) out[i] = -float(i + 1);

  struct Step {
    uint32_t page;
    size_t maps;  // discard maps of the bone buffer so far
  } steps[] = {{0, 1}, {0, 1}, {1, 2}, {1, 2}, {0, 3}, {7, 3}, {1, 4}};
  Device().ClearRecords();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.page);
    // Page 7 does not exist and is passed over without a map, so the count stays at 3.
    data.UploadInstancePage(s.page);
    EXPECT_EQ(Device().CountUploads(bones, platform::HeadlessUploadKind::Map), s.maps);
    EXPECT_EQ(Device().CountUploads(bones, platform::HeadlessUploadKind::Unmap), s.maps);
  }
  for (const auto& upload : Device().GetUploads()) {
    if (upload.resource == bones && upload.kind == platform::HeadlessUploadKind::Map) {
      EXPECT_EQ(upload.mapType, platform::GpuMap::WriteDiscard);
    }
  }
  // Page 1's two entries are in the buffer.
  std::span<uint8_t> bytes = platform::HeadlessGpuBytes(bones);
  ASSERT_GE(bytes.size(), 1364u * 48u);
  std::vector<float> uploaded(24);
  std::memcpy(uploaded.data(), bytes.data(), 24 * 4);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(uploaded[i], -float(i + 1));

  // After a reset the next upload happens again even for the same page.
  data.Reset();
  ASSERT_TRUE(data.AllocateInstanceData(1, out, first, page));
  data.UploadInstancePage(0);
  EXPECT_EQ(Device().CountUploads(bones, platform::HeadlessUploadKind::Map), 5u);
}

// Uploads pages put together by Append and compares what reaches the bone buffer with the pages of
// a single pass. With the cut at 3, page 1 is the mixed one: 700 entries from the first object,
// then the 5 from the second.
TEST_F(SceneInstanceDataGpu, AnAppendedPreparationsRunsUploadAsOnePassWouldHavePlacedThem) {
  MakeRenderer();
  platform::GpuBuffer* bones = renderer_->GetContext()->GetConstantBuffer(kVSBoneConst).buffer.get();
  ASSERT_NE(bones, nullptr);
  // Page 1 holds a run of the first preparation's own, then one appended from the second.
  const uint32_t counts[] = {700, 0, 700, 5, 1364, 3};
  constexpr size_t kCut = 3;
  SceneInstanceData whole;
  SceneInstanceData first;
  SceneInstanceData second;
  for (size_t i = 0; i < std::size(counts); ++i) {
    PrepareModel(whole, counts[i], float(i * 100000));
    PrepareModel(i < kCut ? first : second, counts[i], float(i * 100000));
  }
  // The returned base is dropped and no draw is rebased, since only page contents are compared
  // here.
  first.Append(second);
  ASSERT_EQ(first.GetPageCount(), 4u);
  for (uint32_t page = 0; page < whole.GetPageCount(); ++page) {
    SCOPED_TRACE(page);
    first.UploadInstancePage(page);
    const size_t size = whole.GetPageEntryCount(page) * SceneInstanceData::kBoneEntryBytes;
    std::span<uint8_t> uploaded = platform::HeadlessGpuBytes(bones);
    ASSERT_GE(uploaded.size(), size);
    EXPECT_EQ(std::memcmp(uploaded.data(), whole.GetPageData(page), size), 0);
  }
}

// Follows the records from memory to the bound stream: append, upload, then bind. Record indices
// count up from 0, and 300 records go past what one byte can number.
TEST_F(SceneInstanceDataGpu, RecordsStreamOnSlotOneWithStride88) {
  MakeRenderer();
  SceneInstanceData data;
  EXPECT_EQ(data.GetInstanceCount(), 0u);
  for (uint32_t i = 0; i < 300; ++i) {
    uint8_t* bytes = nullptr;
    EXPECT_EQ(data.AppendInstanceRecord(bytes), i);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0);
    ModelInstanceFields f;
    f.firstBone = i;
    WriteModelInstanceRecord(bytes, f);
  }
  ASSERT_TRUE(data.UploadInstances());
  platform::GpuBuffer* buffer = data.GetInstanceBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetDesc().usage, platform::GpuUsage::Dynamic);
  std::span<uint8_t> bytes = platform::HeadlessGpuBytes(buffer);
  ASSERT_GE(bytes.size(), 300u * 88u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), data.GetInstanceBytes().data(), 300 * 88));
  // The first-bone field sits at offset 8 of a record. 299 is 0x12B, so byte 299 * 88 + 8 = 26320
  // holds 0x2B.
  EXPECT_EQ(bytes[299 * 88 + 8], 299 & 0xFF);

  data.BindInstanceStream();
  const platform::HeadlessBoundState& bound = Device().GetBoundState();
  EXPECT_EQ(bound.vertexBuffers[1], buffer);
  EXPECT_EQ(bound.vertexStrides[1], 88u);

  data.GetShadowBucket().push_back({nullptr, Matrix4{}});
  data.GetGlowBucket().push_back({nullptr, Matrix4{}});
  data.Reset();
  EXPECT_EQ(data.GetInstanceCount(), 0u);
  EXPECT_TRUE(data.GetShadowBucket().empty());
  EXPECT_TRUE(data.GetGlowBucket().empty());
}

}  // namespace
