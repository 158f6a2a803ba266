#pragma once

// 2D text from a font pack (".xpr"): a glyph texture and a glyph table. Text is measured
// and drawn in the 2D screen units of the orthographic technique, with a per-font scale, a
// base scale the game sets per language and an inline scale the text itself may change
// ("\1.5" sets 1.5 for the rest of the string; any other backslash, or a scale of 0, ends
// the string). Glyphs collect into one triangle list per BeginText/EndText bracket.
// Wide text is UTF-16; narrow text is UTF-8. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/assets/TextureAsset.h"

class BitmapFont {
 public:
  using Result = std::int32_t;
  static constexpr Result kOk = 0;
  static constexpr Result kFail = static_cast<Result>(0x80004005u);        // E_FAIL
  static constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);  // E_INVALIDARG

  // DrawText flags.
  static constexpr std::uint32_t kAlignRight = 1;
  static constexpr std::uint32_t kAlignCentre = 2;
  static constexpr std::uint32_t kCentreVertically = 4;
  static constexpr std::uint32_t kEllipsis = 8;  // cut with "..." at the wrap width instead of wrapping

  // One bracket holds this many vertices; a longer one is drawn in parts.
  static constexpr std::uint32_t kBatchVertexCount = 16384;
  static constexpr std::uint32_t kVertexSize = 28;

  struct Glyph {
    float leftU = 0.0f;
    float topV = 0.0f;
    float rightU = 0.0f;
    float bottomV = 0.0f;
    std::int32_t offset = 0;   // pen move before the glyph
    std::int32_t width = 0;    // of the drawn quad
    std::int32_t advance = 0;  // pen move after the glyph
  };

  struct GlyphCorner {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t colour = 0;  // 0xAARRGGBB
    float u = 0.0f;
    float v = 0.0f;
  };

  BitmapFont();
  ~BitmapFont();
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // kOk, or kFail when the file does not open or is not a font pack of version 4 or 5.
  Result Load(std::string_view path);
  // The same from a pack image in memory.
  Result LoadFromMemory(const std::uint8_t* data, std::size_t size);
  void Release();

  void SetScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
  }
  void SetBaseScale(float x, float y) {
    baseScaleX_ = x;
    baseScaleY_ = y;
  }

  // kInvalidArg for a null text or output.
  Result MeasureText(const char16_t* text, float* width, float* height, bool firstLineOnly) const;
  Result MeasureTextNarrow(const char* text, float* width, float* height, bool firstLineOnly) const;

  void BeginText();
  // kFail without an open bracket.
  Result EndText();
  Result DrawText(float x, float y, std::uint32_t colour, const char16_t* text, std::uint32_t flags, float wrapWidth);
  Result DrawTextNarrow(float x, float y, std::uint32_t colour, const char* text, std::uint32_t flags,
                        float wrapWidth);
  // Appends corners 0, 1, 2, 2, 3, 0 at whole-unit positions.
  void EmitGlyphQuad(const GlyphCorner (&corners)[4]);

  // The glyph of a character code: glyph 0 above the highest code; null without glyphs.
  const Glyph* GetGlyph(char16_t code) const;

  bool IsLoaded() const { return loaded_; }
  float GetFontHeight() const { return fontHeight_; }
  float GetTopPadding() const { return topPadding_; }
  float GetBottomPadding() const { return bottomPadding_; }
  float GetLineAdvance() const { return lineAdvance_; }
  std::uint16_t GetHighestCode() const { return highestCode_; }
  std::size_t GetGlyphCount() const { return glyphs_.size(); }
  const TextureHandle& GetTexture() const { return texture_; }
  std::uint32_t GetBatchedVertexCount() const { return batchedVertexCount_; }
  int GetNestingCount() const { return nestingCount_; }

  // Public fields the game sets directly.
  float topSlant = 0.0f;          // the top edge of every glyph moves right by this much
  float extraLineSpacing = 0.0f;  // added to the line advance

 private:
  void MeasureWorker(const char16_t* text, float inlineScale, bool firstLineOnly, float& width,
                     float& height) const;
  void DrawLines(float x, const char16_t* text, std::uint32_t colour, std::uint32_t flags, float wrapWidth);
  void FlushBatch();

  float fontHeight_ = 36.0f;
  float topPadding_ = 0.0f;
  float bottomPadding_ = 0.0f;
  float lineAdvance_ = 36.0f;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  float baseScaleX_ = 1.0f;
  float baseScaleY_ = 1.0f;
  float penX_ = 0.0f;
  float penY_ = 0.0f;
  std::uint16_t highestCode_ = 0;
  std::vector<std::uint16_t> glyphIndex_;  // one entry per code 0..highestCode_
  std::vector<Glyph> glyphs_;
  bool loaded_ = false;
  std::uint32_t savedBlendEnable_ = 0;
  std::uint32_t savedSrcBlend_ = 0;
  std::uint32_t savedDestBlend_ = 0;
  TextureHandle texture_;
  int nestingCount_ = 0;
  std::uint32_t batchedVertexCount_ = 0;
  std::vector<std::uint8_t> batch_;  // kVertexSize bytes per vertex
  std::u16string narrowText_;        // DrawTextNarrow's text, kept between calls
};

// Width of one character at inline scale 1 in the font DrawText last wrapped with; the
// character-width callback of the line breaker.
float MeasureCharWidth(char16_t character);
