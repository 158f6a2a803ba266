/*
 * Checks, on a headless device, how DynamicBuffer hands out room in its vertex and index buffers.
 * An append reports the element where its data begins and moves a cursor on by the count; the
 * cursor belongs to the thread and is shared by the buffers that thread appends to. The device's
 * record of maps shows whether an append discarded the contents or wrote behind earlier data. The
 * fixture brings a ready buffer of 8 elements, while the last two tests make their own device and
 * buffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/HeadlessGpu.h"
#include "render/device/DynamicBuffer.h"

using platform::GpuMap;
using platform::HeadlessUploadKind;

namespace {

class DynamicBufferTest : public ::testing::Test {
protected:
  static constexpr std::uint32_t kCapacity = 8;
  static constexpr std::uint32_t kStride = 12;

  void SetUp() override {
    ASSERT_TRUE(buffer_.Create("Test", device_, kCapacity, kStride));
    // The cursor is not part of buffer_, so a position left by the previous test would shift the
    // starts expected here. Clearing the records last lets a test count on seeing just its own
    // uploads.
    DynamicBuffer::ResetThreadCursor();
    device_.ClearRecords();
  }

  // Vertices whose bytes all hold their own value.
  static std::vector<std::uint8_t> Vertices(std::uint32_t count, std::uint8_t value) {
    return std::vector<std::uint8_t>(std::size_t{count} * kStride, value);
  }

  // The map types of the buffer's maps so far.
  std::vector<GpuMap> Maps(const platform::GpuBuffer* buffer) const {
    std::vector<GpuMap> maps;
    for (const platform::HeadlessUploadRecord& r : device_.GetUploads()) {
      if (r.resource == buffer && r.kind == HeadlessUploadKind::Map) maps.push_back(r.mapType);
    }
    return maps;
  }

  // Declared before buffer_ so that it is destroyed after it: the buffer was created on this
  // device.
  platform::HeadlessGpuDevice device_;
  DynamicBuffer buffer_;
};

}  // namespace

TEST_F(DynamicBufferTest, CreateMakesDynamicWritableBuffersOfCapacity) {
  const platform::GpuBufferDesc& vertex = buffer_.GetVertexBuffer()->GetDesc();
  EXPECT_EQ(vertex.byteWidth, kCapacity * kStride);
  EXPECT_EQ(vertex.usage, platform::GpuUsage::Dynamic);
  EXPECT_EQ(vertex.bindFlags, platform::GpuBind::VertexBuffer);
  EXPECT_EQ(vertex.cpuAccessFlags, platform::GpuCpuAccess::Write);
  const platform::GpuBufferDesc& index = buffer_.GetIndexBuffer()->GetDesc();
  // Indices are 16 bits wide, so 8 of them take 16 bytes; the stride given to Create applies to
  // vertices only.
  EXPECT_EQ(index.byteWidth, kCapacity * 2);
  EXPECT_EQ(index.bindFlags, platform::GpuBind::IndexBuffer);
  EXPECT_EQ(index.usage, platform::GpuUsage::Dynamic);
}

// With 8 elements of room the cursor runs 0, 3, 8, then back to 1 and on to 3. Filling the buffer
// exactly does not wrap it; the next append that lacks room does.
TEST_F(DynamicBufferTest, AppendsBehindEarlierDataAndRestartsWhenFull) {
  std::uint32_t start = 99;
  // The first append of a frame discards and starts at 0.
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(3, 1).data(), 3, start));
  EXPECT_EQ(start, 0u);
  // Exactly the remaining room: no-overwrite behind the first.
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(5, 2).data(), 5, start));
  EXPECT_EQ(start, 3u);
  // One more element than is left: discard and start over.
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(1, 3).data(), 1, start));
  EXPECT_EQ(start, 0u);
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(2, 4).data(), 2, start));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(Maps(buffer_.GetVertexBuffer()),
            (std::vector<GpuMap>{GpuMap::WriteDiscard, GpuMap::WriteNoOverwrite, GpuMap::WriteDiscard,
                                 GpuMap::WriteNoOverwrite}));

  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(buffer_.GetVertexBuffer());
  ASSERT_EQ(bytes.size(), kCapacity * kStride);
  // Vertex 0 comes from the third append, vertices 1 and 2 from the fourth, and vertex 7 (byte 84)
  // still from the second.
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1 * kStride], 4);
  EXPECT_EQ(bytes[3 * kStride - 1], 4);
  EXPECT_EQ(bytes[7 * kStride], 2);  // the earlier data behind stays as the GPU may still read it
}

TEST_F(DynamicBufferTest, FrameResetMakesTheNextAppendDiscard) {
  std::uint32_t start = 0;
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(2, 1).data(), 2, start));
  DynamicBuffer::ResetThreadCursor();
  // Two more vertices would have fitted behind the first two, so the start of 0 and the second
  // discard come from the reset alone.
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(2, 1).data(), 2, start));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(Maps(buffer_.GetVertexBuffer()), (std::vector<GpuMap>{GpuMap::WriteDiscard, GpuMap::WriteDiscard}));
}

// The cursor counts elements, not bytes: three 12-byte vertices in one buffer make the other, with
// a stride of 4, start at element 3, which is its byte 12. Its very first map is therefore a
// no-overwrite one.
TEST_F(DynamicBufferTest, BuffersOfOneThreadShareItsCursor) {
  DynamicBuffer other;
  ASSERT_TRUE(other.Create("Other", device_, kCapacity, 4));
  DynamicBuffer::ResetThreadCursor();  // as at the start of a frame
  std::uint32_t start = 0;
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(3, 1).data(), 3, start));
  const std::uint32_t words[2] = {0x11111111u, 0x22222222u};
  ASSERT_TRUE(other.AppendVertices(words, 2, start));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(Maps(other.GetVertexBuffer()), std::vector<GpuMap>{GpuMap::WriteNoOverwrite});
  std::uint32_t stored = 0;
  std::memcpy(&stored, platform::HeadlessGpuBytes(other.GetVertexBuffer()).data() + 3 * 4, 4);
  EXPECT_EQ(stored, 0x11111111u);

  // Indices keep their own cursor.
  const std::uint16_t indices[4] = {0, 1, 2, 3};
  ASSERT_TRUE(buffer_.AppendIndices(indices, 4, start));
  EXPECT_EQ(start, 0u);
  // The index cursor is shared between buffers too, so this starts behind the four indices written
  // to buffer_.
  ASSERT_TRUE(other.AppendIndices(indices, 2, start));
  EXPECT_EQ(start, 4u);
}

TEST_F(DynamicBufferTest, RequestsBeyondCapacityFailWithoutWriting) {
  // An unusual value, so that a refused append that touched start would show.
  std::uint32_t start = 77;
  EXPECT_FALSE(buffer_.AppendVertices(Vertices(kCapacity + 1, 1).data(), kCapacity + 1, start));
  std::vector<std::uint16_t> indices(kCapacity + 1, 0);
  EXPECT_FALSE(buffer_.AppendIndices(indices.data(), kCapacity + 1, start));
  EXPECT_FALSE(buffer_.AppendVertices(nullptr, 1, start));
  EXPECT_EQ(start, 77u);
  EXPECT_TRUE(device_.GetUploads().empty());
  // The whole capacity in one go fits.
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(kCapacity, 1).data(), kCapacity, start));
  EXPECT_EQ(start, 0u);
}

// A refused map must not use up room: the cursor stands at 6 before and after it, so the retry
// starts at 6 and not at 7.
TEST_F(DynamicBufferTest, FailedMapKeepsTheCursor) {
  std::uint32_t start = 0;
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(6, 1).data(), 6, start));
  // A map the device refuses: the buffer is already mapped.
  platform::GpuMappedSubresource held;
  platform::GpuDeviceContext& context = *device_.GetImmediateContext();
  ASSERT_EQ(context.Map(buffer_.GetVertexBuffer(), 0, GpuMap::WriteDiscard, 0, held), platform::GpuResult::Ok);
  EXPECT_FALSE(buffer_.AppendVertices(Vertices(1, 1).data(), 1, start));
  context.Unmap(buffer_.GetVertexBuffer(), 0);
  ASSERT_TRUE(buffer_.AppendVertices(Vertices(1, 1).data(), 1, start));
  EXPECT_EQ(start, 6u);
}

TEST(DynamicBufferCreate, RefusedBuffersFailCreate) {
  platform::HeadlessGpuDevice device;
  DynamicBuffer buffer;
  EXPECT_FALSE(buffer.Create("Empty", device, 0, 24));
  EXPECT_EQ(buffer.GetVertexBuffer(), nullptr);
  std::uint32_t start = 0;
  const std::uint8_t vertex[24] = {};
  // Without a vertex buffer even an append of zero elements reports failure.
  EXPECT_FALSE(buffer.AppendVertices(vertex, 0, start));
}

// Each thread appends from its own position.
TEST(DynamicBufferThreaded, EachThreadHasItsOwnCursor) {
  platform::HeadlessGpuDevice device;
  DynamicBuffer buffer;
  ASSERT_TRUE(buffer.Create("Threads", device, 16, 4));
  DynamicBuffer::ResetThreadCursor();
  const std::uint32_t words[4] = {1, 2, 3, 4};
  std::uint32_t start = 0;
  ASSERT_TRUE(buffer.AppendVertices(words, 4, start));
  std::uint32_t workerStart = 99;
  bool workerOk = false;
  std::thread worker([&] { workerOk = buffer.AppendVertices(words, 2, workerStart); });
  // Joining before the results are read keeps the two threads from appending at the same time and
  // makes workerOk and workerStart visible here.
  worker.join();
  EXPECT_TRUE(workerOk);
  EXPECT_EQ(workerStart, 0u);  // a thread without a record starts at 0
  // The worker's two elements leave this thread's cursor at 4.
  ASSERT_TRUE(buffer.AppendVertices(words, 1, start));
  EXPECT_EQ(start, 4u);
}
