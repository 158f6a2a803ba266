/*
 * Rolls the credits up a black page, using the lines and small font held by TaddoCredits.
 * LateUpdate moves the top edge of the first remaining line and drops lines that have left the
 * screen; Render draws downwards from that line. Both depend on the owner pointer: once it is null
 * the movement and the text stop, while the black page is still drawn.
 */
#include "ui/CreditsScroll.h"

#include "core/Globals.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/TaddoCredits.h"

namespace {

// Without an engine or input manager the step is 0 and the roll stands still.
float FrameStep() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->step : 0.0f;
}

}  // namespace

CreditsScroll::CreditsScroll(TaddoCredits* owner, float top) : owner_(owner), top_(top) {}

CreditsScroll::~CreditsScroll() {
  if (owner_ != nullptr) owner_->ForgetScroll(this);
}

void CreditsScroll::LateUpdate() {
  if (owner_ == nullptr) return;
  const std::vector<CreditsLine>& lines = owner_->GetLines();
  const auto count = static_cast<int32_t>(lines.size());
  if (firstLine_ < count) {
    top_ -= FrameStep() * GetGlobals().miscCreditsScrollrate;
    // A line is dropped once it is wholly above the screen, and its height is added back so the
    // lines below keep their place. With top_ at -35 and a height of 30, top_ becomes -5 and the
    // next line is first. The loop covers a long frame that passes several lines.
    while (firstLine_ < count && top_ < -static_cast<float>(lines[static_cast<size_t>(firstLine_)].height)) {
      top_ += static_cast<float>(lines[static_cast<size_t>(firstLine_)].height);
      ++firstLine_;
    }
  }
  // Tested outside the block above so that an empty roll ends too, on its first update.
  if (firstLine_ >= count) owner_ = nullptr;
}

void CreditsScroll::Render(const Matrix4& /*world*/) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  const UiLayout layout = GetUiLayout();
  const bool depthTest = context->SetDepthTest(false);
  DrawScreenRectangle(0.0f, 0.0f, layout.width, layout.height, 0xFF000000u);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);

  BitmapFont* font = GetSharedFont();
  if (owner_ != nullptr && font != nullptr) {
    BitmapFont* small = owner_->GetSmallFont();
    const float centre = layout.width * 0.5f;
    font->SetScale(1.0f, 1.0f);
    font->BeginText();
    // The fraction is dropped so that text is drawn at whole pixels.
    auto y = static_cast<float>(static_cast<int32_t>(top_));
    const std::vector<CreditsLine>& lines = owner_->GetLines();
    // Lines that start below the screen would draw nothing that shows: a long roll would
    // spend its frame on them.
    for (size_t i = static_cast<size_t>(firstLine_); i < lines.size() && y < layout.height; ++i) {
      const CreditsLine& line = lines[i];
      if (line.image != nullptr) {
        // The font's text run is closed around the image and opened again, since the loop expects
        // it open for the next line.
        font->EndText();
        line.image->x = static_cast<int32_t>(centre);
        // The image is placed at the middle of its line: a height of 100 at y = 40 gives 90.
        line.image->y = static_cast<int32_t>(static_cast<float>(line.height) * 0.5f + y);
        line.image->Draw();
        font->BeginText();
      } else if (line.split) {
        // Two columns either side of the centre, never shadowed.
        BitmapFont* columns = line.small && small != nullptr ? small : font;
        // One font's run is open at a time, so a switch to the small font closes the shared one
        // and reopens it afterwards.
        if (columns != font) {
          font->EndText();
          columns->BeginText();
        }
        columns->DrawText(centre - 4.0f, y, line.textColour, line.leftText.c_str(), BitmapFont::kAlignRight, 0.0f);
        columns->DrawText(centre + 4.0f, y, line.textColour, line.text.c_str(), 0, 0.0f);
        if (columns != font) {
          columns->EndText();
          font->BeginText();
        }
      } else {
        // Small lines fall back to the shared font when there is no small one.
        BitmapFont* face = line.small && small != nullptr ? small : font;
        if (face != font) {
          font->EndText();
          face->BeginText();
        }
        // The shadow is drawn first so that the text covers it.
        if (line.shadowed && !line.small) {
          face->DrawText(centre + 3.0f, y + 3.0f, line.shadowColour, line.text.c_str(), BitmapFont::kAlignCentre, 0.0f);
        }
        face->DrawText(centre, y, line.textColour, line.text.c_str(), BitmapFont::kAlignCentre, 0.0f);
        if (face != font) {
          face->EndText();
          font->BeginText();
        }
      }
      y += static_cast<float>(line.height);
    }
    font->EndText();
  }
  context->SetDepthTest(depthTest);
}
