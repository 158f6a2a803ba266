#pragma once

// Numbers and descriptions of the graphics device. Formats, enumerations and descriptor
// fields keep the values the engine's state tables and file formats carry, so a value read
// from data or packed into a state key passes through unchanged.

#include <cstdint>

namespace platform {

enum class GpuFormat : std::uint32_t {
  Unknown = 0,
  R32G32B32A32_Typeless = 1,
  R32G32B32A32_Float = 2,
  R32G32B32A32_Uint = 3,
  R32G32B32_Float = 6,
  R16G16B16A16_Float = 10,
  R16G16B16A16_Unorm = 11,
  R16G16B16A16_Snorm = 13,
  R32G32_Float = 16,
  R10G10B10A2_Unorm = 24,
  R8G8B8A8_Typeless = 27,
  R8G8B8A8_Unorm = 28,
  R8G8B8A8_Unorm_Srgb = 29,
  R8G8B8A8_Uint = 30,
  R8G8B8A8_Snorm = 31,
  R16G16_Float = 34,
  R16G16_Unorm = 35,
  R32_Typeless = 39,
  D32_Float = 40,
  R32_Float = 41,
  R32_Uint = 42,
  R24G8_Typeless = 44,
  D24_Unorm_S8_Uint = 45,
  R24_Unorm_X8_Typeless = 46,
  R8G8_Unorm = 49,
  R16_Float = 54,
  R16_Unorm = 56,
  R16_Uint = 57,
  R8_Unorm = 61,
  A8_Unorm = 65,
  R8G8_B8G8_Unorm = 68,  // pairs of pixels sharing red and blue
  G8R8_G8B8_Unorm = 69,
  BC1_Unorm = 71,
  BC2_Unorm = 74,
  BC3_Unorm = 77,
  BC4_Unorm = 80,
  BC4_Snorm = 81,
  BC5_Unorm = 83,
  BC5_Snorm = 84,
  B5G6R5_Unorm = 85,
  B5G5R5A1_Unorm = 86,
  B8G8R8A8_Unorm = 87,
  B8G8R8X8_Unorm = 88,
  B8G8R8A8_Unorm_Srgb = 91,
  YUY2 = 107,  // pairs of pixels sharing one chroma pair
  B4G4R4A4_Unorm = 115,
};

// Bytes of one element (0 for block-compressed and unknown formats). The packed 4:2:2 formats
// count 2: two pixels share one 4-byte pair.
std::uint32_t GpuFormatByteSize(GpuFormat format);
// True for BC1..BC5: 4x4 blocks of 8 (BC1, BC4) or 16 bytes.
bool GpuFormatIsCompressed(GpuFormat format);
// Bytes of one 4x4 block of a compressed format; 0 for the others.
std::uint32_t GpuFormatBlockBytes(GpuFormat format);
// True for the packed 4:2:2 formats, whose rows hold whole pairs of pixels.
bool GpuFormatIsPackedPairs(GpuFormat format);

enum class GpuUsage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

namespace GpuBind {
constexpr std::uint32_t VertexBuffer = 0x1;
constexpr std::uint32_t IndexBuffer = 0x2;
constexpr std::uint32_t ConstantBuffer = 0x4;
constexpr std::uint32_t ShaderResource = 0x8;
constexpr std::uint32_t RenderTarget = 0x20;
constexpr std::uint32_t DepthStencil = 0x40;
}  // namespace GpuBind

namespace GpuCpuAccess {
constexpr std::uint32_t Write = 0x10000;
constexpr std::uint32_t Read = 0x20000;
}  // namespace GpuCpuAccess

namespace GpuResourceMisc {
constexpr std::uint32_t GenerateMips = 0x1;
constexpr std::uint32_t TextureCube = 0x4;
}  // namespace GpuResourceMisc

struct GpuBufferDesc {
  std::uint32_t byteWidth = 0;
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
  std::uint32_t structureByteStride = 0;
};

// Initial contents of one subresource. Pitches are in bytes (rows of blocks for compressed
// formats); slicePitch is used by 3D textures only.
struct GpuSubresourceData {
  const void* data = nullptr;
  std::uint32_t rowPitch = 0;
  std::uint32_t slicePitch = 0;
};

struct GpuTexture2DDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mipLevels = 1;  // 0: the full chain
  std::uint32_t arraySize = 1;  // 6 for a cube (with GpuResourceMisc::TextureCube)
  GpuFormat format = GpuFormat::Unknown;
  std::uint32_t sampleCount = 1;
  std::uint32_t sampleQuality = 0;
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
};

struct GpuTexture3DDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  std::uint32_t mipLevels = 1;
  GpuFormat format = GpuFormat::Unknown;
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
};

enum class GpuViewDimension : std::uint32_t {
  Unknown = 0,
  Buffer = 1,
  Texture2D = 4,
  Texture2DArray = 5,
  Texture2DMS = 6,
  Texture3D = 8,
  TextureCube = 9,
};

// A view of part of a resource; a null description views all of it in its own format.
struct GpuViewDesc {
  GpuFormat format = GpuFormat::Unknown;
  GpuViewDimension dimension = GpuViewDimension::Unknown;
  std::uint32_t mostDetailedMip = 0;  // shader-resource views; the mip slice of target views
  std::uint32_t mipLevels = 0xFFFFFFFF;  // shader-resource views: all from mostDetailedMip
  std::uint32_t firstArraySlice = 0;
  std::uint32_t arraySize = 1;
};

enum class GpuInputClass : std::uint32_t { PerVertex = 0, PerInstance = 1 };

constexpr std::uint32_t kGpuAppendAlignedElement = 0xFFFFFFFF;

struct GpuInputElementDesc {
  const char* semanticName = nullptr;
  std::uint32_t semanticIndex = 0;
  GpuFormat format = GpuFormat::Unknown;
  std::uint32_t inputSlot = 0;
  std::uint32_t alignedByteOffset = kGpuAppendAlignedElement;
  GpuInputClass inputSlotClass = GpuInputClass::PerVertex;
  std::uint32_t instanceDataStepRate = 0;
};

namespace GpuBlend {
constexpr std::uint32_t Zero = 1;
constexpr std::uint32_t One = 2;
constexpr std::uint32_t SrcColor = 3;
constexpr std::uint32_t InvSrcColor = 4;
constexpr std::uint32_t SrcAlpha = 5;
constexpr std::uint32_t InvSrcAlpha = 6;
constexpr std::uint32_t DestAlpha = 7;
constexpr std::uint32_t InvDestAlpha = 8;
constexpr std::uint32_t DestColor = 9;
constexpr std::uint32_t InvDestColor = 10;
constexpr std::uint32_t SrcAlphaSat = 11;
constexpr std::uint32_t BlendFactor = 14;
constexpr std::uint32_t InvBlendFactor = 15;
}  // namespace GpuBlend

namespace GpuBlendOp {
constexpr std::uint32_t Add = 1;
constexpr std::uint32_t Subtract = 2;
constexpr std::uint32_t RevSubtract = 3;
constexpr std::uint32_t Min = 4;
constexpr std::uint32_t Max = 5;
}  // namespace GpuBlendOp

namespace GpuColorWrite {
constexpr std::uint8_t Red = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Blue = 4;
constexpr std::uint8_t Alpha = 8;
constexpr std::uint8_t All = 15;
}  // namespace GpuColorWrite

struct GpuRenderTargetBlendDesc {
  bool blendEnable = false;
  std::uint32_t srcBlend = GpuBlend::One;
  std::uint32_t destBlend = GpuBlend::Zero;
  std::uint32_t blendOp = GpuBlendOp::Add;
  std::uint32_t srcBlendAlpha = GpuBlend::One;
  std::uint32_t destBlendAlpha = GpuBlend::Zero;
  std::uint32_t blendOpAlpha = GpuBlendOp::Add;
  std::uint8_t renderTargetWriteMask = GpuColorWrite::All;
};

struct GpuBlendDesc {
  bool alphaToCoverageEnable = false;
  bool independentBlendEnable = false;
  GpuRenderTargetBlendDesc renderTarget[8];
};

namespace GpuComparison {
constexpr std::uint32_t Never = 1;
constexpr std::uint32_t Less = 2;
constexpr std::uint32_t Equal = 3;
constexpr std::uint32_t LessEqual = 4;
constexpr std::uint32_t Greater = 5;
constexpr std::uint32_t NotEqual = 6;
constexpr std::uint32_t GreaterEqual = 7;
constexpr std::uint32_t Always = 8;
}  // namespace GpuComparison

namespace GpuStencilOp {
constexpr std::uint32_t Keep = 1;
constexpr std::uint32_t Zero = 2;
constexpr std::uint32_t Replace = 3;
constexpr std::uint32_t IncrSat = 4;
constexpr std::uint32_t DecrSat = 5;
constexpr std::uint32_t Invert = 6;
constexpr std::uint32_t Incr = 7;
constexpr std::uint32_t Decr = 8;
}  // namespace GpuStencilOp

namespace GpuDepthWrite {
constexpr std::uint32_t Zero = 0;
constexpr std::uint32_t All = 1;
}  // namespace GpuDepthWrite

struct GpuDepthStencilOpDesc {
  std::uint32_t stencilFailOp = GpuStencilOp::Keep;
  std::uint32_t stencilDepthFailOp = GpuStencilOp::Keep;
  std::uint32_t stencilPassOp = GpuStencilOp::Keep;
  std::uint32_t stencilFunc = GpuComparison::Always;
};

struct GpuDepthStencilDesc {
  bool depthEnable = true;
  std::uint32_t depthWriteMask = GpuDepthWrite::All;
  std::uint32_t depthFunc = GpuComparison::Less;
  bool stencilEnable = false;
  std::uint8_t stencilReadMask = 0xFF;
  std::uint8_t stencilWriteMask = 0xFF;
  GpuDepthStencilOpDesc frontFace;
  GpuDepthStencilOpDesc backFace;
};

namespace GpuFill {
constexpr std::uint32_t Wireframe = 2;
constexpr std::uint32_t Solid = 3;
}  // namespace GpuFill

namespace GpuCull {
constexpr std::uint32_t None = 1;
constexpr std::uint32_t Front = 2;
constexpr std::uint32_t Back = 3;
}  // namespace GpuCull

struct GpuRasterizerDesc {
  std::uint32_t fillMode = GpuFill::Solid;
  std::uint32_t cullMode = GpuCull::Back;
  bool frontCounterClockwise = false;
  int depthBias = 0;
  float depthBiasClamp = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  bool depthClipEnable = true;
  bool scissorEnable = false;
  bool multisampleEnable = false;
  bool antialiasedLineEnable = false;
};

namespace GpuFilter {
constexpr std::uint32_t MinMagMipPoint = 0x0;
constexpr std::uint32_t MinMagPointMipLinear = 0x1;
constexpr std::uint32_t MinMagLinearMipPoint = 0x14;
constexpr std::uint32_t MinMagMipLinear = 0x15;
constexpr std::uint32_t Anisotropic = 0x55;
constexpr std::uint32_t ComparisonMinMagMipPoint = 0x80;
constexpr std::uint32_t ComparisonMinMagMipLinear = 0x95;
}  // namespace GpuFilter

namespace GpuTextureAddress {
constexpr std::uint32_t Wrap = 1;
constexpr std::uint32_t Mirror = 2;
constexpr std::uint32_t Clamp = 3;
constexpr std::uint32_t Border = 4;
constexpr std::uint32_t MirrorOnce = 5;
}  // namespace GpuTextureAddress

struct GpuSamplerDesc {
  std::uint32_t filter = GpuFilter::MinMagMipLinear;
  std::uint32_t addressU = GpuTextureAddress::Clamp;
  std::uint32_t addressV = GpuTextureAddress::Clamp;
  std::uint32_t addressW = GpuTextureAddress::Clamp;
  float mipLODBias = 0.0f;
  std::uint32_t maxAnisotropy = 1;
  std::uint32_t comparisonFunc = GpuComparison::Never;
  float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float minLOD = -3.402823466e+38f;
  float maxLOD = 3.402823466e+38f;
};

enum class GpuQueryType : std::uint32_t {
  Event = 0,
  Occlusion = 1,
  Timestamp = 2,
  TimestampDisjoint = 3,
  OcclusionPredicate = 5,  // answers whether any sample passed; can predicate draws
};

namespace GpuQueryMisc {
// The predicate may be ignored (the draws then run) when its answer is late.
constexpr std::uint32_t PredicateHint = 0x1;
}  // namespace GpuQueryMisc

struct GpuQueryDesc {
  GpuQueryType query = GpuQueryType::Event;
  std::uint32_t miscFlags = 0;
};

// What a TimestampDisjoint query answers (16 bytes: frequency in ticks a second, flag).
struct GpuTimestampDisjointData {
  std::uint64_t frequency = 0;
  std::uint32_t disjoint = 0;
  std::uint32_t padding = 0;
};

enum class GpuMap : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

struct GpuMappedSubresource {
  void* data = nullptr;
  std::uint32_t rowPitch = 0;
  std::uint32_t depthPitch = 0;
};

namespace GpuTopology {
constexpr std::uint32_t Undefined = 0;
constexpr std::uint32_t PointList = 1;
constexpr std::uint32_t LineList = 2;
constexpr std::uint32_t LineStrip = 3;
constexpr std::uint32_t TriangleList = 4;
constexpr std::uint32_t TriangleStrip = 5;
}  // namespace GpuTopology

namespace GpuClear {
constexpr std::uint32_t Depth = 0x1;
constexpr std::uint32_t Stencil = 0x2;
}  // namespace GpuClear

struct GpuViewport {
  float topLeftX = 0.0f;
  float topLeftY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float minDepth = 0.0f;
  float maxDepth = 1.0f;
};

// A region of a subresource; right, bottom and back are exclusive.
struct GpuBox {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t front = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  std::uint32_t back = 1;
};

enum class GpuShaderStage : std::uint32_t { Vertex = 0, Geometry = 1, Pixel = 2 };

// Slot counts of each shader stage.
constexpr std::uint32_t kGpuConstantBufferSlots = 14;
constexpr std::uint32_t kGpuShaderResourceSlots = 16;
constexpr std::uint32_t kGpuSamplerSlots = 16;
constexpr std::uint32_t kGpuVertexBufferSlots = 16;
constexpr std::uint32_t kGpuRenderTargetSlots = 8;

// Outcome of a call that can fail or be not yet answered.
enum class GpuResult {
  Ok,
  NotReady,     // a query whose answer the GPU has not produced yet
  Failed,       // bad arguments or an object the device cannot make
  DeviceLost,   // the context is gone: nothing further will draw
};

// How the swap chain shows its frames.
struct GpuSwapChainDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshNumerator = 60;
  std::uint32_t refreshDenominator = 1;
  GpuFormat format = GpuFormat::R8G8B8A8_Unorm;
  std::uint32_t scanlineOrdering = 0;
  std::uint32_t scaling = 0;
  std::uint32_t sampleCount = 1;
  std::uint32_t sampleQuality = 0;
  std::uint32_t bufferUsage = 0x20;  // render-target output
  std::uint32_t bufferCount = 1;
  bool windowed = true;
  std::uint32_t swapEffect = 0;  // discard
  std::uint32_t flags = 0;
};

constexpr std::uint32_t kGpuSwapChainAllowModeSwitch = 2;
constexpr std::uint32_t kGpuWindowAssociationNoAltEnter = 2;

}  // namespace platform
