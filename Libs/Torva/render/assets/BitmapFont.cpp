#include "render/assets/BitmapFont.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/assets/LineBreak.h"
#include "render/device/RenderContext.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"

namespace {

constexpr char16_t kLineFeed = 10;
constexpr std::size_t kHeaderSize = 26;
constexpr std::size_t kGlyphSize = 24;

// The font whose one-character widths the line breaker asks for.
const BitmapFont* g_lineBreakFont = nullptr;

// "\d.d" at p: the scale it sets, or false for any other backslash sequence and for a
// scale of 0, both of which end the text.
bool ParseInlineScale(const char16_t* p, float& scale) {
  const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  if (!digit(p[1]) || p[2] != u'.' || !digit(p[3])) return false;
  const float value = static_cast<float>(p[1] - u'0') + 0.1f * static_cast<float>(p[3] - u'0');
  if (value == 0.0f) return false;
  scale = value;
  return true;
}

BitmapFont::Glyph ReadGlyph(const std::uint8_t* p) {
  BitmapFont::Glyph glyph;
  glyph.leftU = ReadF32(p);
  glyph.topV = ReadF32(p + 4);
  glyph.rightU = ReadF32(p + 8);
  glyph.bottomV = ReadF32(p + 12);
  glyph.offset = static_cast<std::int16_t>(ReadU16(p + 16));
  glyph.width = static_cast<std::int16_t>(ReadU16(p + 18));
  glyph.advance = static_cast<std::int16_t>(ReadU16(p + 20));
  return glyph;
}


// Where a line-feed-free white-space character after a line's last character can be
// turned into the line end; other characters get a line feed put in front of them.
std::u16string WrapLines(const char16_t* text, unsigned maxWidth) {
  std::u16string buffer(text);
  std::size_t position = 0;
  for (;;) {
    const char16_t* last = nullptr;
    const char16_t* next = FindLineBreak(buffer.c_str() + position, maxWidth, &last);
    if (next == nullptr) break;
    std::size_t nextIndex = static_cast<std::size_t>(next - buffer.c_str());
    if (last != nullptr) {
      const std::size_t after = static_cast<std::size_t>(last - buffer.c_str()) + 1;
      const bool hasLineFeed =
          std::find(buffer.begin() + static_cast<std::ptrdiff_t>(after),
                    buffer.begin() + static_cast<std::ptrdiff_t>(nextIndex), kLineFeed) !=
          buffer.begin() + static_cast<std::ptrdiff_t>(nextIndex);
      if (!hasLineFeed) {
        if (after < nextIndex && IsLineBreakSpace(buffer[after])) {
          buffer[after] = kLineFeed;
        } else {
          // A break inside a word or next to an ideograph: keep the character.
          buffer.insert(after, 1, kLineFeed);
          ++nextIndex;
        }
      }
    }
    position = nextIndex;
  }
  return buffer;
}

}  // namespace

BitmapFont::BitmapFont() = default;

BitmapFont::~BitmapFont() {
  if (g_lineBreakFont == this) g_lineBreakFont = nullptr;
}

BitmapFont::Result BitmapFont::Load(std::string_view path) {
  File file;
  if (!file.OpenRead(path)) {
    Release();
    return kFail;
  }
  const std::int32_t size = file.GetSize();
  std::vector<std::uint8_t> image(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (size <= 0 || file.Read(image.data(), size) != size) {
    Release();
    return kFail;
  }
  file.Close();
  return LoadFromMemory(image.data(), image.size());
}

BitmapFont::Result BitmapFont::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
  Release();
  if (data == nullptr || size < kHeaderSize) return kFail;

  // Header and texture.
  const std::uint64_t blockStart = 8 + std::uint64_t{ReadU32(data)};
  const std::uint64_t blockLength = ReadU32(data + 4);
  const std::uint32_t textureWidth = ReadU16(data + 20);
  const std::uint32_t textureHeight = ReadU16(data + 22);
  const std::uint64_t pixelBytes = std::uint64_t{textureWidth} * textureHeight * 4;
  if (kHeaderSize + pixelBytes > size || blockStart + blockLength > size || blockLength < 4) return kFail;
  const std::uint8_t* block = data + blockStart;

  // Glyph block.
  float fontHeight = 0.0f;
  float topPadding = 0.0f;
  float bottomPadding = 0.0f;
  float lineAdvance = 0.0f;
  std::uint16_t highestCode = 0;
  std::vector<std::uint16_t> glyphIndex;
  std::vector<Glyph> glyphs;
  const std::uint32_t version = ReadU32(block);
  if (version == 5) {
    if (blockLength < 24) return kFail;
    highestCode = ReadU16(block + 20);
    const std::uint64_t countField = 24 + 2 * std::uint64_t{highestCode};
    if (countField + 4 > blockLength) return kFail;
    const std::uint64_t glyphCount = ReadU32(block + countField);
    if (glyphCount == 0 || countField + 4 + glyphCount * kGlyphSize > blockLength) return kFail;
    glyphIndex.resize(std::size_t{highestCode} + 1);
    for (std::size_t code = 0; code <= highestCode; ++code) {
      glyphIndex[code] = ReadU16(block + 22 + 2 * code);
      if (glyphIndex[code] >= glyphCount) return kFail;
    }
    glyphs.resize(static_cast<std::size_t>(glyphCount));
    const std::uint8_t* records = block + countField + 4;
    for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = ReadGlyph(records + i * kGlyphSize);
    fontHeight = ReadF32(block + 4);
    topPadding = ReadF32(block + 8);
    bottomPadding = ReadF32(block + 12);
    lineAdvance = ReadF32(block + 16);
  } else if (version == 4) {
    if (blockLength < 28) return kFail;
    const std::uint32_t pixelHeight = ReadU32(block + 4);
    const std::uint32_t width = ReadU32(block + 8);
    const std::uint32_t height = ReadU32(block + 12);
    const std::uint16_t firstCode = ReadU16(block + 20);
    highestCode = ReadU16(block + 22);
    // A first code past the last would index glyphs the block does not hold; a texture
    // size of 0 would divide by zero.
    if (firstCode > highestCode || width == 0 || height == 0) return kFail;
    const std::size_t glyphCount = std::size_t{highestCode} - firstCode + 1;
    if (28 + std::uint64_t{glyphCount} * kGlyphSize > blockLength) return kFail;
    glyphIndex.resize(std::size_t{highestCode} + 1);
    for (std::size_t code = 0; code <= highestCode; ++code) {
      glyphIndex[code] = code < firstCode ? 0 : static_cast<std::uint16_t>(code - firstCode);
    }
    // The glyph rectangles are one texel short of what is drawn: widen each by one and pull
    // the coordinates in to match.
    const float uScale = static_cast<float>(width - 1) / static_cast<float>(width);
    const float vScale = static_cast<float>(height - 1) / static_cast<float>(height);
    glyphs.resize(glyphCount);
    for (std::size_t i = 0; i < glyphCount; ++i) {
      Glyph glyph = ReadGlyph(block + 28 + i * kGlyphSize);
      glyph.width += 1;
      glyph.leftU *= uScale;
      glyph.rightU *= uScale;
      glyph.topV *= vScale;
      glyph.bottomV *= vScale;
      glyphs[i] = glyph;
    }
    fontHeight = static_cast<float>(pixelHeight) + 1.0f;
    lineAdvance = static_cast<float>(pixelHeight);
  } else {
    return kFail;
  }

  // Texels are stored B, G, R, A; the texture takes R, G, B, A.
  if (TextureCache* cache = GetTextureCache(); cache != nullptr && pixelBytes > 0) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixelBytes));
    const std::uint8_t* source = data + kHeaderSize;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = source[i + 2];
      rgba[i + 1] = source[i + 1];
      rgba[i + 2] = source[i];
      rgba[i + 3] = source[i + 3];
    }
    texture_ = cache->CreateCustomTexture(rgba.data(), textureWidth, textureHeight,
                                          platform::GpuFormat::R8G8B8A8_Unorm);
    if (texture_) texture_->name = "Font Texture";
  }

  fontHeight_ = fontHeight;
  topPadding_ = topPadding;
  bottomPadding_ = bottomPadding;
  lineAdvance_ = lineAdvance;
  highestCode_ = highestCode;
  glyphIndex_ = std::move(glyphIndex);
  glyphs_ = std::move(glyphs);
  loaded_ = true;
  return kOk;
}

void BitmapFont::Release() {
  glyphIndex_.clear();
  glyphs_.clear();
  texture_.Reset();
  fontHeight_ = 0.0f;
  topPadding_ = 0.0f;
  bottomPadding_ = 0.0f;
  lineAdvance_ = 0.0f;
  highestCode_ = 0;
  loaded_ = false;
}

const BitmapFont::Glyph* BitmapFont::GetGlyph(char16_t code) const {
  if (glyphs_.empty()) return nullptr;
  if (code > highestCode_) return &glyphs_[0];
  return &glyphs_[glyphIndex_[code]];
}

void BitmapFont::MeasureWorker(const char16_t* text, float inlineScale, bool firstLineOnly, float& width,
                               float& height) const {
  float s = inlineScale;
  float maxWidth = 0.0f;
  float maxHeight = 0.0f;
  float lineBottom = fontHeight_;
  float lineWidth = 0.0f;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'\\') {
      if (!ParseInlineScale(p, s)) break;
      p += 3;
      continue;
    }
    if (*p == kLineFeed) {
      if (firstLineOnly) break;
      lineBottom += (lineAdvance_ + extraLineSpacing) * s;
      lineWidth = 0.0f;
    }
    if (const Glyph* glyph = GetGlyph(*p)) lineWidth += static_cast<float>(glyph->offset + glyph->advance) * s;
    maxWidth = std::max(maxWidth, lineWidth);
    maxHeight = std::max(maxHeight, lineBottom);
  }
  width = maxWidth * baseScaleX_ * scaleX_;
  height = maxHeight * baseScaleY_ * scaleY_;
}

BitmapFont::Result BitmapFont::MeasureText(const char16_t* text, float* width, float* height,
                                           bool firstLineOnly) const {
  if (text == nullptr || width == nullptr || height == nullptr) return kInvalidArg;
  MeasureWorker(text, 1.0f, firstLineOnly, *width, *height);
  return kOk;
}

BitmapFont::Result BitmapFont::MeasureTextNarrow(const char* text, float* width, float* height,
                                                 bool firstLineOnly) const {
  if (text == nullptr || width == nullptr || height == nullptr) return kInvalidArg;
  const std::u16string wide = ToWide(text);
  return MeasureText(wide.c_str(), width, height, firstLineOnly);
}

void BitmapFont::BeginText() {
  if (nestingCount_ == 0) {
    batchedVertexCount_ = 0;
    if (RenderContext* context = GetRenderContext()) {
      context->SetTexture(0, texture_);
      if (loaded_) {
        savedBlendEnable_ = context->GetRenderState(RenderContext::kStateAlphaBlendEnable);
        savedSrcBlend_ = context->GetRenderState(RenderContext::kStateSrcBlend);
        savedDestBlend_ = context->GetRenderState(RenderContext::kStateDestBlend);
        context->SelectTechnique(kTechniqueOrthographic);
        context->SelectPixelShader(kPixelShaderBasicOneTexture);
        context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
        context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
        context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
        context->SetSamplerState(0, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Clamp);
        context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Clamp);
        // No culling; mirrored passes flip the winding, so clockwise there.
        context->SetCullMode(context->GetMirror() ? RenderContext::kCullClockwise : RenderContext::kCullNone);
      }
    }
  }
  ++nestingCount_;
}

BitmapFont::Result BitmapFont::EndText() {
  if (nestingCount_ == 0) return kFail;
  if (--nestingCount_ == 0) {
    FlushBatch();
    RenderContext* context = GetRenderContext();
    if (loaded_ && context != nullptr && savedBlendEnable_ != 0 && savedSrcBlend_ != 0 && savedDestBlend_ != 0) {
      context->SetRenderState(RenderContext::kStateAlphaBlendEnable, savedBlendEnable_);
      context->SetRenderState(RenderContext::kStateSrcBlend, savedSrcBlend_);
      context->SetRenderState(RenderContext::kStateDestBlend, savedDestBlend_);
    }
  }
  return kOk;
}

void BitmapFont::FlushBatch() {
  RenderContext* context = GetRenderContext();
  if (batchedVertexCount_ > 0 && loaded_ && context != nullptr) {
    context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, batchedVertexCount_, batch_.data(), kVertexSize);
  }
  batchedVertexCount_ = 0;
}

void BitmapFont::EmitGlyphQuad(const GlyphCorner (&corners)[4]) {
  // A bracket longer than the batch is drawn in parts.
  if (batchedVertexCount_ + 6 > kBatchVertexCount) FlushBatch();
  const std::size_t needed = std::size_t{batchedVertexCount_ + 6} * kVertexSize;
  if (batch_.size() < needed) {
    batch_.resize(std::max(needed, std::min(batch_.size() * 2, std::size_t{kBatchVertexCount} * kVertexSize)));
  }
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  std::uint8_t* out = batch_.data() + std::size_t{batchedVertexCount_} * kVertexSize;
  for (int i : kOrder) {
    const GlyphCorner& corner = corners[i];
    WriteF32(out, std::trunc(corner.x));
    WriteF32(out + 4, std::trunc(corner.y));
    WriteU32(out + 8, corner.colour);
    WriteF32(out + 12, corner.u);
    WriteF32(out + 16, corner.v);
    std::memset(out + 20, 0, 8);
    out += kVertexSize;
  }
  batchedVertexCount_ += 6;
}

BitmapFont::Result BitmapFont::DrawText(float x, float y, std::uint32_t colour, const char16_t* text,
                                        std::uint32_t flags, float wrapWidth) {
  if (text == nullptr) return kOk;
  BeginText();
  penX_ = std::floor(x);
  penY_ = std::floor(y);
  std::u16string wrapped;
  const char16_t* lines = text;
  float width = 0.0f;
  float height = 0.0f;
  if ((flags & kEllipsis) == 0 && wrapWidth > 0.0f) {
    MeasureWorker(text, 1.0f, false, width, height);
    if (width > wrapWidth) {
      g_lineBreakFont = this;
      SetCharWidthCallback(MeasureCharWidth);
      const unsigned limit = wrapWidth >= static_cast<float>(UINT_MAX) ? UINT_MAX : static_cast<unsigned>(wrapWidth);
      wrapped = WrapLines(text, limit);
      lines = wrapped.c_str();
    }
  }
  if ((flags & kEllipsis) != 0) {
    MeasureWorker(lines, 1.0f, true, width, height);
    if (wrapWidth <= 0.0f || width <= wrapWidth) flags &= ~kEllipsis;
  }
  if ((flags & kCentreVertically) != 0) {
    MeasureWorker(lines, 1.0f, false, width, height);
    penY_ = std::floor(penY_ - height * 0.5f);
  }
  DrawLines(x, lines, colour, flags, wrapWidth);
  EndText();
  return kOk;
}

void BitmapFont::DrawLines(float x, const char16_t* text, std::uint32_t colour, std::uint32_t flags,
                           float wrapWidth) {
  const float ellipsisWidth = [this] {
    const Glyph* dot = GetGlyph(u'.');
    return dot != nullptr ? 3.0f * static_cast<float>(dot->offset + dot->advance) * scaleX_ * baseScaleX_ : 0.0f;
  }();
  float s = 1.0f;
  bool lineStart = true;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (lineStart && (flags & (kAlignRight | kAlignCentre)) != 0) {
      float lineWidth = 0.0f;
      float lineHeight = 0.0f;
      MeasureWorker(p, s, true, lineWidth, lineHeight);
      penX_ = std::floor((flags & kAlignRight) != 0 ? x - lineWidth : x - lineWidth * 0.5f);
    }
    lineStart = false;
    if (*p == kLineFeed) {
      penX_ = x;
      penY_ += lineAdvance_ + extraLineSpacing;
      lineStart = true;
      continue;
    }
    if (*p == u'\\') {
      if (!ParseInlineScale(p, s)) return;
      p += 3;
      continue;
    }
    const Glyph* glyph = GetGlyph(*p);
    if (glyph == nullptr) continue;
    const float k = scaleX_ * baseScaleX_ * s;
    if ((flags & kEllipsis) != 0 &&
        penX_ + static_cast<float>(glyph->offset + glyph->width) * k + ellipsisWidth + topSlant > x + wrapWidth) {
      DrawText(penX_, penY_, colour, u"...", 0, 0.0f);
      return;
    }
    const float left = penX_ + static_cast<float>(glyph->offset) * k;
    penX_ = left + static_cast<float>(glyph->advance) * k;
    const float quadWidth = static_cast<float>(glyph->width) * k;
    const float top = penY_;
    const float bottom = penY_ + baseScaleY_ * scaleY_ * fontHeight_ * s;
    const GlyphCorner corners[4] = {
        {left, bottom, colour, glyph->leftU, glyph->bottomV},
        {left + topSlant, top, colour, glyph->leftU, glyph->topV},
        {left + topSlant + quadWidth, top, colour, glyph->rightU, glyph->topV},
        {left + quadWidth, bottom, colour, glyph->rightU, glyph->bottomV},
    };
    EmitGlyphQuad(corners);
  }
}

BitmapFont::Result BitmapFont::DrawTextNarrow(float x, float y, std::uint32_t colour, const char* text,
                                              std::uint32_t flags, float wrapWidth) {
  if (text == nullptr) return kOk;
  // The kept text is taken for the call, so a draw begun inside it makes its own.
  std::u16string wide = std::move(narrowText_);
  wide.clear();
  AppendWide(wide, text);
  const Result result = DrawText(x, y, colour, wide.c_str(), flags, wrapWidth);
  narrowText_ = std::move(wide);
  return result;
}

float MeasureCharWidth(char16_t character) {
  if (g_lineBreakFont == nullptr) return 0.0f;
  const char16_t text[2] = {character, 0};
  float width = 0.0f;
  float height = 0.0f;
  g_lineBreakFont->MeasureText(text, &width, &height, true);
  return width;
}
