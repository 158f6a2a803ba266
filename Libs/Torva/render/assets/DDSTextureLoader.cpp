/*
 * Turns the bytes of a DDS file in memory into a GPU texture and an optional shader view.
 * DDSReadHeader copies the header into plain fields; CreateTextureFromDDS then settles format,
 * dimension, array size and mip count from either the extended header or the older pixel-format
 * masks and codes. DDSFillInitData walks the pixels and records one entry per kept mip level, and
 * DDSCreateResources hands those entries to the device. If creation fails for a mipped texture
 * without a size limit, the last two steps run once more with the largest levels dropped. The
 * functions share no mutable state: everything passes through DDSHeader and DDSInitData.
 */
#include "render/assets/DDSTextureLoader.h"
#include "foundation/LittleEndian.h"

#include <algorithm>
#include <limits>

using platform::GpuFormat;

namespace {

// Puts the first letter in the lowest byte, so the result compares equal to a little-endian read
// of the same four letters: "DXT1" gives 0x31545844. The casts through uint8_t stop a negative
// char from spreading its sign into the higher bytes. It must stay constexpr because its results
// serve as case labels.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr std::uint32_t kMagic = MakeFourCC('D', 'D', 'S', ' ');
// The size field counts itself but not the four magic bytes before it.
constexpr std::uint32_t kDdsHeaderSize = 124;

// Pixel-format flags.
constexpr std::uint32_t kPfAlpha = 0x2;
// Says that fourCC holds a code; without this flag the code is ignored, even if it reads "DX10".
constexpr std::uint32_t kPfFourCC = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;

// Header flags and capabilities.
constexpr std::uint32_t kFlagHeight = 0x2;
// Marks a volume texture. It decides the dimension for older headers and is required as
// confirmation when an extended header declares 3D.
constexpr std::uint32_t kFlagVolume = 0x800000;
constexpr std::uint32_t kCaps2Cubemap = 0x200;
// Six bits, one per face. All must be set, since a cube with faces left out is refused.
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;  // +X -X +Y -Y +Z -Z

// Extension values.
constexpr std::uint32_t kDimension1D = 2;
constexpr std::uint32_t kDimension2D = 3;
constexpr std::uint32_t kDimension3D = 4;
constexpr std::uint32_t kMiscTextureCube = 0x4;

// Device limits the loader checks before creating.
constexpr std::uint32_t kMaxMipLevels = 15;
constexpr std::uint32_t kMaxArraySize = 2048;
constexpr std::uint32_t kMax1D2DDimension = 16384;
constexpr std::uint32_t kMax3DDimension = 2048;

// DXGI numbers; the device's format enumeration carries the same values.
enum Dxgi : std::uint32_t {
  // Values count up from 1 by position, so adding, removing or moving a name shifts all the later
  // ones and breaks both the file format numbers and the casts to GpuFormat.
  R32G32B32A32_TYPELESS = 1, R32G32B32A32_FLOAT, R32G32B32A32_UINT, R32G32B32A32_SINT,
  R32G32B32_TYPELESS, R32G32B32_FLOAT, R32G32B32_UINT, R32G32B32_SINT,
  R16G16B16A16_TYPELESS, R16G16B16A16_FLOAT, R16G16B16A16_UNORM, R16G16B16A16_UINT, R16G16B16A16_SNORM,
  R16G16B16A16_SINT,
  R32G32_TYPELESS, R32G32_FLOAT, R32G32_UINT, R32G32_SINT,
  R32G8X24_TYPELESS, D32_FLOAT_S8X24_UINT, R32_FLOAT_X8X24_TYPELESS, X32_TYPELESS_G8X24_UINT,
  R10G10B10A2_TYPELESS, R10G10B10A2_UNORM, R10G10B10A2_UINT, R11G11B10_FLOAT,
  R8G8B8A8_TYPELESS, R8G8B8A8_UNORM, R8G8B8A8_UNORM_SRGB, R8G8B8A8_UINT, R8G8B8A8_SNORM, R8G8B8A8_SINT,
  R16G16_TYPELESS, R16G16_FLOAT, R16G16_UNORM, R16G16_UINT, R16G16_SNORM, R16G16_SINT,
  R32_TYPELESS, D32_FLOAT, R32_FLOAT, R32_UINT, R32_SINT,
  R24G8_TYPELESS, D24_UNORM_S8_UINT, R24_UNORM_X8_TYPELESS, X24_TYPELESS_G8_UINT,
  R8G8_TYPELESS, R8G8_UNORM, R8G8_UINT, R8G8_SNORM, R8G8_SINT,
  R16_TYPELESS, R16_FLOAT, D16_UNORM, R16_UNORM, R16_UINT, R16_SNORM, R16_SINT,
  R8_TYPELESS, R8_UNORM, R8_UINT, R8_SNORM, R8_SINT, A8_UNORM,
  R1_UNORM, R9G9B9E5_SHAREDEXP, R8G8_B8G8_UNORM, G8R8_G8B8_UNORM,
  BC1_TYPELESS, BC1_UNORM, BC1_UNORM_SRGB, BC2_TYPELESS, BC2_UNORM, BC2_UNORM_SRGB,
  BC3_TYPELESS, BC3_UNORM, BC3_UNORM_SRGB, BC4_TYPELESS, BC4_UNORM, BC4_SNORM,
  BC5_TYPELESS, BC5_UNORM, BC5_SNORM,
  B5G6R5_UNORM, B5G5R5A1_UNORM, B8G8R8A8_UNORM, B8G8R8X8_UNORM, R10G10B10_XR_BIAS_A2_UNORM,
  B8G8R8A8_TYPELESS, B8G8R8A8_UNORM_SRGB, B8G8R8X8_TYPELESS, B8G8R8X8_UNORM_SRGB,
  BC6H_TYPELESS, BC6H_UF16, BC6H_SF16, BC7_TYPELESS, BC7_UNORM, BC7_UNORM_SRGB,
  AYUV, Y410, Y416, NV12, P010, P016, OPAQUE_420, YUY2, Y210, Y216, NV11, AI44, IA44, P8, A8P8,
  B4G4R4A4_UNORM,
};
// Pins four points of the list, including its last entry, so that a slip in the order above stops
// the build.
static_assert(B4G4R4A4_UNORM == 115 && BC3_UNORM == 77 && B8G8R8X8_UNORM == 88 && R8_UNORM == 61);

// A plain cast, valid because both enumerations use the same numbers.
constexpr GpuFormat AsFormat(Dxgi value) { return static_cast<GpuFormat>(value); }

// All four masks must match exactly. A layout that differs just in having no alpha mask is a
// different format, not a near match.
bool IsBitMask(const DDSPixelFormat& pf, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return pf.rBitMask == r && pf.gBitMask == g && pf.bBitMask == b && pf.aBitMask == a;
}

}  // namespace

// Reads each field at its fixed byte offset instead of casting the buffer to a struct, so
// alignment and padding play no part. Returns false for null or short data, a wrong magic or a
// wrong header size; the header may then be partly filled. Field values such as width or mip count
// are not judged here; CreateTextureFromDDS does that.
bool DDSReadHeader(const std::uint8_t* data, std::size_t size, DDSHeader& header) {
  header = DDSHeader{};
  // Checked before any read: all the offsets used below, up to the extended header, lie inside
  // this length.
  if (!data || size < kDDSHeaderEnd) return false;
  if (ReadU32(data) != kMagic) return false;
  const std::uint8_t* h = data + 4;
  header.size = ReadU32(h + 0);
  if (header.size != kDdsHeaderSize) return false;
  header.flags = ReadU32(h + 4);
  header.height = ReadU32(h + 8);
  header.width = ReadU32(h + 12);
  // Kept for information: the loader computes its row and level sizes in DDSGetSurfaceInfo instead
  // of relying on this field.
  header.pitchOrLinearSize = ReadU32(h + 16);
  header.depth = ReadU32(h + 20);
  header.mipMapCount = ReadU32(h + 24);
  // 11 reserved words at 28..71.
  const std::uint8_t* pf = h + 72;
  header.ddspf.size = ReadU32(pf + 0);
  header.ddspf.flags = ReadU32(pf + 4);
  header.ddspf.fourCC = ReadU32(pf + 8);
  header.ddspf.rgbBitCount = ReadU32(pf + 12);
  header.ddspf.rBitMask = ReadU32(pf + 16);
  header.ddspf.gBitMask = ReadU32(pf + 20);
  header.ddspf.bBitMask = ReadU32(pf + 24);
  header.ddspf.aBitMask = ReadU32(pf + 28);
  // The pixel format takes eight 4-byte words from 72, so the capabilities start at 72 + 32 = 104.
  header.caps = ReadU32(h + 104);
  header.caps2 = ReadU32(h + 108);
  // caps3, caps4 and a reserved word end the header at 124.
  header.hasDX10 = (header.ddspf.flags & kPfFourCC) && header.ddspf.fourCC == MakeFourCC('D', 'X', '1', '0');
  if (header.hasDX10) {
    // The extended header needs a length check of its own. CreateDDSTextureFromMemory also relies
    // on it when it subtracts the header length from the data size.
    if (size < kDDSHeaderDX10End) return false;
    const std::uint8_t* x = data + kDDSHeaderEnd;
    header.dx10.dxgiFormat = ReadU32(x + 0);
    header.dx10.resourceDimension = ReadU32(x + 4);
    header.dx10.miscFlag = ReadU32(x + 8);
    header.dx10.arraySize = ReadU32(x + 12);
    header.dx10.miscFlags2 = ReadU32(x + 16);
  }
  return true;
}

// Returns 0 for a number it doesn't know, which CreateTextureFromDDS uses as its test for an
// unsupported format. For block-compressed formats the figure is an average: a BC1 block of 8
// bytes covers 16 pixels, hence 4 bits. DDSGetSurfaceInfo uses the result just for formats without
// a block, pair or planar layout.
std::uint32_t DDSBitsPerPixel(GpuFormat format) {
  // Switches on the raw number because the case labels are Dxgi values, not GpuFormat ones.
  switch (static_cast<std::uint32_t>(format)) {
    case R32G32B32A32_TYPELESS: case R32G32B32A32_FLOAT: case R32G32B32A32_UINT: case R32G32B32A32_SINT:
      return 128;
    case R32G32B32_TYPELESS: case R32G32B32_FLOAT: case R32G32B32_UINT: case R32G32B32_SINT:
      return 96;
    case R16G16B16A16_TYPELESS: case R16G16B16A16_FLOAT: case R16G16B16A16_UNORM: case R16G16B16A16_UINT:
    case R16G16B16A16_SNORM: case R16G16B16A16_SINT: case R32G32_TYPELESS: case R32G32_FLOAT: case R32G32_UINT:
    case R32G32_SINT: case R32G8X24_TYPELESS: case D32_FLOAT_S8X24_UINT: case R32_FLOAT_X8X24_TYPELESS:
    case X32_TYPELESS_G8X24_UINT: case Y416: case Y210: case Y216:
      return 64;
    case R10G10B10A2_TYPELESS: case R10G10B10A2_UNORM: case R10G10B10A2_UINT: case R11G11B10_FLOAT:
    case R8G8B8A8_TYPELESS: case R8G8B8A8_UNORM: case R8G8B8A8_UNORM_SRGB: case R8G8B8A8_UINT:
    case R8G8B8A8_SNORM: case R8G8B8A8_SINT: case R16G16_TYPELESS: case R16G16_FLOAT: case R16G16_UNORM:
    case R16G16_UINT: case R16G16_SNORM: case R16G16_SINT: case R32_TYPELESS: case D32_FLOAT: case R32_FLOAT:
    case R32_UINT: case R32_SINT: case R24G8_TYPELESS: case D24_UNORM_S8_UINT: case R24_UNORM_X8_TYPELESS:
    case X24_TYPELESS_G8_UINT: case R9G9B9E5_SHAREDEXP: case R8G8_B8G8_UNORM: case G8R8_G8B8_UNORM:
    case B8G8R8A8_UNORM: case B8G8R8X8_UNORM: case R10G10B10_XR_BIAS_A2_UNORM: case B8G8R8A8_TYPELESS:
    case B8G8R8A8_UNORM_SRGB: case B8G8R8X8_TYPELESS: case B8G8R8X8_UNORM_SRGB: case AYUV: case Y410:
    // For YUY2, as for the R8G8_B8G8 pair above, 32 bits is the unit that holds two pixels;
    // DDSGetSurfaceInfo sizes these formats by pairs.
    case YUY2:
      return 32;
    case P010: case P016:
      return 24;
    case R8G8_TYPELESS: case R8G8_UNORM: case R8G8_UINT: case R8G8_SNORM: case R8G8_SINT: case R16_TYPELESS:
    case R16_FLOAT: case D16_UNORM: case R16_UNORM: case R16_UINT: case R16_SNORM: case R16_SINT:
    case B5G6R5_UNORM: case B5G5R5A1_UNORM: case A8P8: case B4G4R4A4_UNORM:
      return 16;
    case NV12: case OPAQUE_420: case NV11:
      return 12;
    case R8_TYPELESS: case R8_UNORM: case R8_UINT: case R8_SNORM: case R8_SINT: case A8_UNORM: case AI44:
    case IA44: case P8:
      return 8;
    case R1_UNORM:
      return 1;
    case BC1_TYPELESS: case BC1_UNORM: case BC1_UNORM_SRGB: case BC4_TYPELESS: case BC4_UNORM: case BC4_SNORM:
      return 4;
    case BC2_TYPELESS: case BC2_UNORM: case BC2_UNORM_SRGB: case BC3_TYPELESS: case BC3_UNORM:
    case BC3_UNORM_SRGB: case BC5_TYPELESS: case BC5_UNORM: case BC5_SNORM: case BC6H_TYPELESS:
    case BC6H_UF16: case BC6H_SF16: case BC7_TYPELESS: case BC7_UNORM: case BC7_UNORM_SRGB:
      return 8;
    default:
      return 0;
  }
}

// Gives the tightly packed size of one depth slice of one mip level. The switch sorts the format
// into a layout family by setting at most one of the four variables, and the chain below applies
// that family's rounding. For volumes the caller multiplies numBytes by the depth.
DDSSurfaceInfo DDSGetSurfaceInfo(std::uint32_t width, std::uint32_t height, GpuFormat format) {
  // Widened first so that the products below are formed in 64 bits.
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  std::uint64_t blockBytes = 0;  // bytes of a 4x4 block
  std::uint64_t pairBytes = 0;   // bytes of a pair of pixels (packed 4:2:2)
  std::uint64_t planarBytes = 0; // bytes of a pair of luma samples (planar 4:2:0)
  bool nv11 = false;
  switch (static_cast<std::uint32_t>(format)) {
    case BC1_TYPELESS: case BC1_UNORM: case BC1_UNORM_SRGB: case BC4_TYPELESS: case BC4_UNORM: case BC4_SNORM:
      blockBytes = 8;
      break;
    case BC2_TYPELESS: case BC2_UNORM: case BC2_UNORM_SRGB: case BC3_TYPELESS: case BC3_UNORM:
    case BC3_UNORM_SRGB: case BC5_TYPELESS: case BC5_UNORM: case BC5_SNORM: case BC6H_TYPELESS:
    case BC6H_UF16: case BC6H_SF16: case BC7_TYPELESS: case BC7_UNORM: case BC7_UNORM_SRGB:
      blockBytes = 16;
      break;
    case R8G8_B8G8_UNORM: case G8R8_G8B8_UNORM: case YUY2:
      pairBytes = 4;
      break;
    case Y210: case Y216:
      pairBytes = 8;
      break;
    case NV12: case OPAQUE_420:
      planarBytes = 2;
      break;
    case P010: case P016:
      planarBytes = 4;
      break;
    case NV11:
      nv11 = true;
      break;
    default:
      break;
  }

  DDSSurfaceInfo info;
  if (blockBytes) {
    // Partial blocks count as whole ones. A 100x50 BC1 level has 25 by 13 blocks, so rowBytes is
    // 200, numRows is 13 and numBytes is 2600; a 1x1 level still takes a full block. Note that
    // numRows counts rows of blocks here, not of pixels.
    const std::uint64_t blocksWide = w > 0 ? std::max<std::uint64_t>(1, (w + 3) / 4) : 0;
    const std::uint64_t blocksHigh = h > 0 ? std::max<std::uint64_t>(1, (h + 3) / 4) : 0;
    info.rowBytes = blocksWide * blockBytes;
    info.numRows = blocksHigh;
    info.numBytes = info.rowBytes * blocksHigh;
  } else if (pairBytes) {
    // An odd width rounds up to a whole pair: 5 pixels of YUY2 take 3 pairs, or 12 bytes.
    info.rowBytes = ((w + 1) >> 1) * pairBytes;
    info.numRows = h;
    info.numBytes = info.rowBytes * h;
  } else if (nv11) {
    // Four luma samples share one chroma pair; the chroma plane doubles the rows.
    info.rowBytes = ((w + 3) >> 2) * 4;
    info.numRows = h * 2;
    info.numBytes = info.rowBytes * info.numRows;
  } else if (planarBytes) {
    // The chroma plane follows the luma plane with the same row size and half the rows. NV12 at
    // 6x4 gives rowBytes 6, numBytes 24 + 12 = 36 and numRows 4 + 2 = 6.
    info.rowBytes = ((w + 1) >> 1) * planarBytes;
    info.numBytes = info.rowBytes * h + ((info.rowBytes * h + 1) >> 1);
    info.numRows = h + ((h + 1) >> 1);
  } else {
    const std::uint64_t bpp = DDSBitsPerPixel(format);
    // Rounds up to a whole byte, which matters for formats below 8 bits: 9 pixels of R1_UNORM take
    // 2 bytes. Rows get no further padding.
    info.rowBytes = (w * bpp + 7) / 8;
    info.numRows = h;
    info.numBytes = info.rowBytes * h;
  }
  return info;
}

// Maps an older pixel format to a device format, or to Unknown when there is no exact counterpart.
// The flags are tested in a fixed order and the first one set decides: with the RGB flag present,
// luminance, alpha and fourCC are not looked at, even if no mask matches.
GpuFormat DDSGetDXGIFormat(const DDSPixelFormat& pf) {
  if (pf.flags & kPfRgb) {
    switch (pf.rgbBitCount) {
      case 32:
        // Masks apply to the little-endian pixel value, so red in 0xFF is the first byte in
        // memory. The next test has red in 0xFF0000, which makes blue the first byte.
        if (IsBitMask(pf, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)) return AsFormat(R8G8B8A8_UNORM);
        if (IsBitMask(pf, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return AsFormat(B8G8R8A8_UNORM);
        if (IsBitMask(pf, 0xFF0000, 0xFF00, 0xFF, 0)) return AsFormat(B8G8R8X8_UNORM);
        // Written by many tools with red and blue swapped; read as the tools mean it.
        if (IsBitMask(pf, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)) return AsFormat(R10G10B10A2_UNORM);
        if (IsBitMask(pf, 0xFFFF, 0xFFFF0000, 0, 0)) return AsFormat(R16G16_UNORM);
        if (IsBitMask(pf, 0xFFFFFFFF, 0, 0, 0)) return AsFormat(R32_FLOAT);
        break;
      case 16:
        if (IsBitMask(pf, 0x7C00, 0x3E0, 0x1F, 0x8000)) return AsFormat(B5G5R5A1_UNORM);
        if (IsBitMask(pf, 0xF800, 0x7E0, 0x1F, 0)) return AsFormat(B5G6R5_UNORM);
        if (IsBitMask(pf, 0xF00, 0xF0, 0xF, 0xF000)) return AsFormat(B4G4R4A4_UNORM);
        break;
      // Other bit counts, 24-bit RGB among them, end up as Unknown; pixels are not converted here.
      default:
        break;
    }
  } else if (pf.flags & kPfLuminance) {
    if (pf.rgbBitCount == 8 && IsBitMask(pf, 0xFF, 0, 0, 0)) return AsFormat(R8_UNORM);
    if (pf.rgbBitCount == 16 && IsBitMask(pf, 0xFFFF, 0, 0, 0)) return AsFormat(R16_UNORM);
    // Luminance with alpha has no format of its own: luminance lands in the red channel and alpha
    // in the green one, so a shader must read them from there.
    if (pf.rgbBitCount == 16 && IsBitMask(pf, 0xFF, 0, 0, 0xFF00)) return AsFormat(R8G8_UNORM);
  } else if (pf.flags & kPfAlpha) {
    if (pf.rgbBitCount == 8) return AsFormat(A8_UNORM);
  } else if (pf.flags & kPfFourCC) {
    switch (pf.fourCC) {
      case MakeFourCC('D', 'X', 'T', '1'): return AsFormat(BC1_UNORM);
      // DXT2 shares the block layout of DXT3, and DXT4 that of DXT5. They differ in whether colour
      // is premultiplied by alpha, which DDSGetAlphaMode reports separately.
      case MakeFourCC('D', 'X', 'T', '2'):
      case MakeFourCC('D', 'X', 'T', '3'): return AsFormat(BC2_UNORM);
      case MakeFourCC('D', 'X', 'T', '4'):
      case MakeFourCC('D', 'X', 'T', '5'): return AsFormat(BC3_UNORM);
      case MakeFourCC('A', 'T', 'I', '1'):
      case MakeFourCC('B', 'C', '4', 'U'): return AsFormat(BC4_UNORM);
      case MakeFourCC('B', 'C', '4', 'S'): return AsFormat(BC4_SNORM);
      case MakeFourCC('A', 'T', 'I', '2'):
      case MakeFourCC('B', 'C', '5', 'U'): return AsFormat(BC5_UNORM);
      case MakeFourCC('B', 'C', '5', 'S'): return AsFormat(BC5_SNORM);
      case MakeFourCC('R', 'G', 'B', 'G'): return AsFormat(R8G8_B8G8_UNORM);
      case MakeFourCC('G', 'R', 'G', 'B'): return AsFormat(G8R8_G8B8_UNORM);
      case MakeFourCC('Y', 'U', 'Y', '2'): return AsFormat(YUY2);
      // Older files name some formats by number instead of by four letters.
      case 36: return AsFormat(R16G16B16A16_UNORM);
      case 110: return AsFormat(R16G16B16A16_SNORM);
      case 111: return AsFormat(R16_FLOAT);
      case 112: return AsFormat(R16G16_FLOAT);
      case 113: return AsFormat(R16G16B16A16_FLOAT);
      case 114: return AsFormat(R32_FLOAT);
      case 115: return AsFormat(R32G32_FLOAT);
      case 116: return AsFormat(R32G32B32A32_FLOAT);
      case 21: return AsFormat(B8G8R8A8_UNORM);
      case 22: return AsFormat(B8G8R8X8_UNORM);
      case 25: return AsFormat(B5G5R5A1_UNORM);
      default: break;
    }
  }
  return GpuFormat::Unknown;
}

// Walks the pixels in file order, which is each array item with all its levels from largest to
// smallest, and records one subresource per kept level. A maxSize other than 0 drops levels with
// any side above it. The entries point into the caller's pixels, so that buffer must outlive their
// use. Fails with HandleEof when the data ends early and with E_FAIL when no level was kept.
DDSResult::Code DDSFillInitData(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t mipCount,
                                std::uint32_t arraySize, GpuFormat format, std::uint32_t maxSize,
                                const std::uint8_t* pixels, std::size_t pixelLength, DDSInitData& out) {
  // Cleared on entry, so the second attempt in CreateTextureFromDDS can reuse the same object.
  out = DDSInitData{};
  if (!pixels && pixelLength) return DDSResult::E_INVALIDARG;
  constexpr std::uint64_t kMaxPitch = std::numeric_limits<std::uint32_t>::max();
  // Within these the byte counts below cannot overflow 64 bits.
  if (width > kMax1D2DDimension || height > kMax1D2DDimension || depth > kMax1D2DDimension) {
    return DDSResult::NotSupported;
  }

  // Offsets, not pointers: a lying size must never form a pointer past the data.
  std::uint64_t offset = 0;
  // Turns true at the first kept level, whose size becomes the size of the texture. Later levels
  // and items must not overwrite it.
  bool kept = false;
  for (std::uint32_t item = 0; item < arraySize; ++item) {
    // Each array item starts again at full size.
    std::uint32_t w = width;
    std::uint32_t h = height;
    std::uint32_t d = depth;
    for (std::uint32_t level = 0; level < mipCount; ++level) {
      const DDSSurfaceInfo info = DDSGetSurfaceInfo(w, h, format);
      const std::uint64_t levelBytes = info.numBytes * d;
      // Because offset never exceeds pixelLength, the subtraction can't wrap, as a test of offset
      // + levelBytes might. It covers dropped levels too, since they must be present for the later
      // ones to be found. Bytes left over after the last level are ignored.
      if (levelBytes > pixelLength - offset) return DDSResult::HandleEof;

      // A lone level is kept whatever its size, as nothing smaller could replace it. Sides never
      // grow from one level to the next, so once a level fits, the rest do too, and the dropped
      // ones are always the first of the chain.
      if (mipCount <= 1 || maxSize == 0 || (w <= maxSize && h <= maxSize && d <= maxSize)) {
        if (!kept) {
          kept = true;
          out.width = w;
          out.height = h;
          out.depth = d;
        }
        // The device takes 32-bit pitches. A 16384x16384 level at 16 bytes per pixel is exactly 4
        // GiB, one more than fits, and is refused here instead of being cut to 0 by the casts.
        if (info.rowBytes > kMaxPitch || info.numBytes > kMaxPitch) return DDSResult::NotSupported;
        platform::GpuSubresourceData sub;
        sub.data = pixels + offset;
        sub.rowPitch = static_cast<std::uint32_t>(info.rowBytes);
        sub.slicePitch = static_cast<std::uint32_t>(info.numBytes);
        out.subresources.push_back(sub);
      } else if (item == 0) {
        ++out.skipMip;
      }

      // Moves on for dropped levels as well, since their bytes still lie in the file.
      offset += levelBytes;
      // Each side halves and stops at 1, so a 256x4 texture goes through 128x2, 64x1 and 32x1.
      w = std::max<std::uint32_t>(1, w >> 1);
      h = std::max<std::uint32_t>(1, h >> 1);
      d = std::max<std::uint32_t>(1, d >> 1);
    }
  }
  return out.subresources.empty() ? DDSResult::E_FAIL : DDSResult::S_OK;
}

// Creates the texture and, if asked, its view from what DDSFillInitData recorded. The outputs are
// written late: when the view can't be made, the new texture is destroyed on return and the
// caller's texture pointer stays as it was. A caller who wants the view must take the texture as
// well, or the view would outlive it.
DDSResult::Code DDSCreateResources(platform::GpuDevice* device, DDSDimension dimension, std::uint32_t mipCount,
                                   std::uint32_t arraySize, GpuFormat format, bool isCube, const DDSInitData& init,
                                   std::unique_ptr<platform::GpuResource>* texture,
                                   std::unique_ptr<platform::GpuShaderResourceView>* view) {
  // The second test also keeps the subtraction below from wrapping.
  if (!device || mipCount <= init.skipMip) return DDSResult::E_INVALIDARG;
  const std::uint32_t levels = mipCount - init.skipMip;
  // The device gets a bare pointer to the entries and no count, so their number must equal levels
  // times items.
  if (static_cast<std::uint64_t>(levels) * arraySize != init.subresources.size()) return DDSResult::E_INVALIDARG;

  std::unique_ptr<platform::GpuResource> made;
  platform::GpuViewDesc viewDesc;
  viewDesc.format = format;
  // Level 0 is the largest level that was kept, since dropped ones are not part of the texture at
  // all.
  viewDesc.mostDetailedMip = 0;
  viewDesc.mipLevels = levels;
  viewDesc.firstArraySlice = 0;
  viewDesc.arraySize = arraySize;

  if (dimension == DDSDimension::Texture3D) {
    platform::GpuTexture3DDesc desc;
    desc.width = init.width;
    desc.height = init.height;
    desc.depth = init.depth;
    desc.mipLevels = levels;
    desc.format = format;
    desc.usage = platform::GpuUsage::Default;
    desc.bindFlags = platform::GpuBind::ShaderResource;
    made = device->CreateTexture3D(desc, init.subresources.data());
    viewDesc.dimension = platform::GpuViewDimension::Texture3D;
    // A volume has depth, not array items.
    viewDesc.arraySize = 1;
  } else {
    // The device has no 1D textures: a 1D texture is a 2D one of height 1.
    platform::GpuTexture2DDesc desc;
    desc.width = init.width;
    desc.height = dimension == DDSDimension::Texture1D ? 1 : init.height;
    desc.mipLevels = levels;
    // For a cube this is the number of faces, 6, not the number of cubes.
    desc.arraySize = arraySize;
    desc.format = format;
    desc.usage = platform::GpuUsage::Default;
    desc.bindFlags = platform::GpuBind::ShaderResource;
    desc.miscFlags = isCube ? platform::GpuResourceMisc::TextureCube : 0;
    made = device->CreateTexture2D(desc, init.subresources.data());
    if (isCube) {
      viewDesc.dimension = platform::GpuViewDimension::TextureCube;
    } else {
      // With one item it is a plain 2D view, so an extended header with an array size of 1 gives
      // the same kind of view as an older file.
      viewDesc.dimension =
          arraySize > 1 ? platform::GpuViewDimension::Texture2DArray : platform::GpuViewDimension::Texture2D;
    }
  }
  // The device answers no code of its own.
  if (!made) return DDSResult::E_FAIL;

  if (view) {
    *view = device->CreateShaderResourceView(made.get(), &viewDesc);
    if (!*view) return DDSResult::E_FAIL;
  }
  // Moving the unique_ptr changes the owner but not the address, so the view made above still
  // refers to a live texture.
  if (texture) *texture = std::move(made);
  return DDSResult::S_OK;
}

// Decides what the file describes, checks it against the device limits, then fills and creates.
// Both outputs are emptied first, so on any failure they hold nothing stale. The pixels must start
// right after the headers, with pixelLength counting from there.
DDSResult::Code CreateTextureFromDDS(platform::GpuDevice* device, const DDSHeader& header, const std::uint8_t* pixels,
                                     std::size_t pixelLength, std::uint32_t maxSize,
                                     std::unique_ptr<platform::GpuResource>* texture,
                                     std::unique_ptr<platform::GpuShaderResourceView>* view) {
  // The view first: it refers to the texture.
  if (view) view->reset();
  if (texture) texture->reset();
  if (!device || (!texture && !view) || (view && !texture)) return DDSResult::E_INVALIDARG;

  std::uint32_t width = header.width;
  std::uint32_t height = header.height;
  std::uint32_t depth = header.depth;
  // 64 bits: a cube's array size is multiplied by six before the limit is checked.
  std::uint64_t arraySize = 1;
  GpuFormat format = GpuFormat::Unknown;
  DDSDimension dimension = DDSDimension::Texture2D;
  bool isCube = false;

  if (header.hasDX10) {
    arraySize = header.dx10.arraySize;
    // Zero items would leave nothing to create, so it counts as damaged data rather than as 1.
    if (arraySize == 0) return DDSResult::InvalidData;
    format = static_cast<GpuFormat>(header.dx10.dxgiFormat);
    switch (header.dx10.dxgiFormat) {
      // These palette formats have a bit size, so the zero test below would let them through.
      case AI44: case IA44: case P8: case A8P8:
        return DDSResult::NotSupported;
      default:
        // The format number comes straight from the file and may be anything; a size of 0 marks
        // the ones DDSBitsPerPixel doesn't know.
        if (DDSBitsPerPixel(format) == 0) return DDSResult::NotSupported;
        break;
    }
    switch (header.dx10.resourceDimension) {
      case kDimension1D:
        // Height counts just when its flag is set. Without the flag, any value is accepted and
        // replaced by 1.
        if ((header.flags & kFlagHeight) && height != 1) return DDSResult::InvalidData;
        height = depth = 1;
        dimension = DDSDimension::Texture1D;
        break;
      case kDimension2D:
        if (header.dx10.miscFlag & kMiscTextureCube) {
          // The file counts cubes, while the device counts faces: 1 cube becomes 6 items. Two
          // cubes become 12, which the cube check further down refuses.
          arraySize *= 6;
          isCube = true;
        }
        depth = 1;
        break;
      case kDimension3D:
        if (!(header.flags & kFlagVolume)) return DDSResult::InvalidData;
        if (arraySize > 1) return DDSResult::NotSupported;
        dimension = DDSDimension::Texture3D;
        break;
      default:
        return DDSResult::NotSupported;
    }
  } else {
    format = DDSGetDXGIFormat(header.ddspf);
    if (format == GpuFormat::Unknown) return DDSResult::NotSupported;
    if (header.flags & kFlagVolume) {
      dimension = DDSDimension::Texture3D;
    } else {
      if (header.caps2 & kCaps2Cubemap) {
        // An older header may list just some faces. The pixels would then hold fewer than the six
        // items assumed below.
        if ((header.caps2 & kCaps2AllFaces) != kCaps2AllFaces) return DDSResult::NotSupported;
        arraySize = 6;
        isCube = true;
      }
      // Depth means something for volumes alone; a stray value in a 2D header would otherwise
      // multiply every level's size in DDSFillInitData.
      depth = 1;
    }
  }

  // A count of 0 is read as a single level.
  const std::uint32_t mipCount = std::max<std::uint32_t>(1, header.mipMapCount);
  if (mipCount > kMaxMipLevels) return DDSResult::NotSupported;

  switch (dimension) {
    case DDSDimension::Texture1D:
      if (arraySize > kMaxArraySize || width > kMax1D2DDimension) return DDSResult::NotSupported;
      break;
    case DDSDimension::Texture2D:
      if (arraySize > kMaxArraySize || width > kMax1D2DDimension || height > kMax1D2DDimension) {
        return DDSResult::NotSupported;
      }
      break;
    case DDSDimension::Texture3D:
      if (width > kMax3DDimension || height > kMax3DDimension || depth > kMax3DDimension) {
        return DDSResult::NotSupported;
      }
      break;
  }
  // The device's views take whole cubes only; it has no cube-array view.
  if (isCube && arraySize > 6) return DDSResult::NotSupported;
  // The cast can't lose anything: 1D and 2D arrays were limited to 2048 above, and a volume has
  // exactly 1 item.
  const std::uint32_t items = static_cast<std::uint32_t>(arraySize);

  DDSInitData init;
  DDSResult::Code result =
      DDSFillInitData(width, height, depth, mipCount, items, format, maxSize, pixels, pixelLength, init);
  if (DDSResult::Failed(result)) return result;
  result = DDSCreateResources(device, dimension, mipCount, items, format, isCube, init, texture, view);

  // A caller who set maxSize has already chosen a limit, and a single level can't be dropped, so
  // neither case is retried.
  if (DDSResult::Failed(result) && maxSize == 0 && mipCount > 1) {
    // Too large for the device: drop the largest levels down to what a device of this
    // class takes and try once more.
    const std::uint32_t retrySize = dimension == DDSDimension::Texture3D ? 2048 : 8192;
    result = DDSFillInitData(width, height, depth, mipCount, items, format, retrySize, pixels, pixelLength, init);
    if (!DDSResult::Failed(result)) {
      result = DDSCreateResources(device, dimension, mipCount, items, format, isCube, init, texture, view);
    }
  }
  return result;
}

// Tells how colour and alpha are combined. The extended header states it in the low three bits of
// miscFlags2, where 1 to 4 are taken over and 0 or 5 to 7 become Unknown. For older files it
// follows from the DXT code alone; DXT1 and uncompressed data say nothing about it.
DDSAlphaMode DDSGetAlphaMode(const DDSHeader& header) {
  if (header.hasDX10) {
    const std::uint32_t mode = header.dx10.miscFlags2 & 0x7;
    return mode >= 1 && mode <= 4 ? static_cast<DDSAlphaMode>(mode) : DDSAlphaMode::Unknown;
  }
  if (header.ddspf.flags & kPfFourCC) {
    switch (header.ddspf.fourCC) {
      case MakeFourCC('D', 'X', 'T', '2'):
      case MakeFourCC('D', 'X', 'T', '4'): return DDSAlphaMode::Premultiplied;
      case MakeFourCC('D', 'X', 'T', '3'):
      case MakeFourCC('D', 'X', 'T', '5'): return DDSAlphaMode::Straight;
      default: break;
    }
  }
  return DDSAlphaMode::Unknown;
}

// Entry point for a complete file image: it reads the header, finds where the pixels start and
// passes the rest on without a size limit, which leaves the smaller retry available. On failure
// the texture and view are empty and the alpha mode is Unknown.
DDSResult::Code CreateDDSTextureFromMemory(platform::GpuDevice* device, const std::uint8_t* data, std::size_t size,
                                           std::unique_ptr<platform::GpuResource>* texture,
                                           std::unique_ptr<platform::GpuShaderResourceView>* view,
                                           DDSAlphaMode* alphaMode) {
  // The view first: it refers to the texture.
  if (view) view->reset();
  if (texture) texture->reset();
  if (alphaMode) *alphaMode = DDSAlphaMode::Unknown;
  // The view refers to its texture by plain pointer: a view without its texture would dangle.
  if (!device || !data || (!texture && !view) || (view && !texture)) return DDSResult::E_INVALIDARG;

  DDSHeader header;
  if (!DDSReadHeader(data, size, header)) return DDSResult::E_FAIL;
  // DDSReadHeader has checked that the data reaches this offset, so size - offset below can't
  // wrap; it is 0 for a file that ends after its headers.
  const std::size_t offset = header.hasDX10 ? kDDSHeaderDX10End : kDDSHeaderEnd;

  const DDSResult::Code result =
      CreateTextureFromDDS(device, header, data + offset, size - offset, 0, texture, view);
  // Set on success alone, so a caller never gets an alpha mode for a texture that doesn't exist.
  if (!DDSResult::Failed(result) && alphaMode) *alphaMode = DDSGetAlphaMode(header);
  return result;
}
