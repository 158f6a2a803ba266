// The HUD's on-screen text lines and subtitle queue.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/Strings.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/BitmapFont.h"
#include "scene/RootNode.h"
#include "scene/SoundManager.h"
#include "ui/HUDUI.h"
#include "ui/SubtitleParts.h"

namespace {

// HUD camera units per row of the 1080-row layout at `depth` in front of it: its field of
// view spans the layout's width.
float HudUnitsPerRow(float depth) {
  return depth * std::tan(HUDUI::kCameraFieldOfView * 0.5f) / (0.5f * GetUiLayout().width);
}

}  // namespace

void HUDUI::AddOnScreenText(std::u16string_view text, int32_t tag) {
  OnScreenLine line;
  line.text = text;
  line.timeLeft = 2.0f + 0.05f * static_cast<float>(text.size());
  line.tag = tag;
  // Lines stack downwards from three quarters of the way down, below the hero, whom the
  // hero camera keeps about the middle of the screen; rows are not compacted as lines leave.
  line.y = rowHeight_ * static_cast<float>(lines_.size()) * 2.0f + GetUiLayout().height * kOnScreenTextTop;
  lines_.push_back(std::move(line));
}

void HUDUI::AddOnScreenTextNarrow(std::string_view text, int32_t tag) { AddOnScreenText(ToWide(text), tag); }

bool HUDUI::HasOnScreenText(std::u16string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [text](const OnScreenLine& line) { return line.timeLeft > 0.0f && line.text == text; });
}

void HUDUI::DestroyLineEffect(OnScreenLine& line) {
  // The effect removes itself when its particles are done: only a live one is ours.
  if (line.effect != nullptr && hudRoot_ != nullptr && hudRoot_->HasLiveChild(line.effect)) line.effect->Destroy();
  line.effect = nullptr;
}

void HUDUI::ClearOnScreenText(bool destroyEffects) {
  if (destroyEffects) {
    for (OnScreenLine& line : lines_) DestroyLineEffect(line);
  }
  lines_.clear();
}

void HUDUI::QueueSubtitle(std::u16string_view text, float seconds) {
  for (SubtitlePart& part : SplitSubtitle(text, seconds)) subtitles_.push_back({std::move(part.text), part.seconds});
}

void HUDUI::DropSubtitle() {
  if (!subtitles_.empty()) subtitles_.erase(subtitles_.begin());
}

void HUDUI::AdvanceText(float dt) {
  if (!subtitles_.empty()) {
    subtitles_.front().seconds -= dt;
    if (subtitles_.front().seconds < 0.0f) subtitles_.erase(subtitles_.begin());
  }

  const float height = GetUiLayout().height;
  for (OnScreenLine& line : lines_) {
    if (line.timeLeft > 0.0f) {
      if (!holdOnScreenText) {
        line.timeLeft -= dt;
        if (line.timeLeft <= 0.0f) line.scaleRate = 4.0f;
      }
      line.scale += line.scaleRate * dt;
      if (line.scale > 1.0f) {
        // The pop overshoots and springs back.
        line.scaleRate -= 64.0f * dt;
        if (line.effect == nullptr) {
          if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && hudRoot_ != nullptr) {
            FireFlyNode* effect = particles->CreateEffect("bugbug", "interface_ingametext", true);
            hudRoot_->AddChild(effect);
            effect->SetRemoveWhenDone(true);
            // In front of the HUD camera, which sits at the origin looking down -Z, at the
            // line's height on the screen.
            effect->SetPosition(Vector3{0.0f, (line.y - height * 0.5f) * -HudUnitsPerRow(2.8f), -2.8f});
            line.effect = effect;
          }
          PlaySound("textappears", 0, nullptr, false, 0.0f, 0.0f);
        }
      } else if (line.scaleRate < 0.0f) {
        line.scale = 1.0f;
        line.scaleRate = 0.0f;
      } else {
        line.phase += dt * std::numbers::pi_v<float> * 0.5f;
      }
      line.alpha = std::min(line.scale, 1.0f);
    } else {
      // Leaving: it fades and sinks.
      line.alpha -= 2.0f * dt;
      line.scale += line.scaleRate * dt;
      line.scaleRate = std::max(line.scaleRate - 32.0f * dt, -2.0f);
      if (line.scaleRate < 0.0f) line.y -= line.scaleRate * dt * 100.0f;
    }
  }
  std::erase_if(lines_, [](const OnScreenLine& line) {
    return line.timeLeft <= 0.0f && (line.alpha <= 0.0f || line.scale <= 0.0f);
  });
}

void HUDUI::DrawOnScreenText() {
  if (lines_.empty()) return;
  const UiLayout layout = GetUiLayout();
  for (const OnScreenLine& line : lines_) {
    BitmapFont* font = line.tag == 0 ? pauseCountersFont : countersFont;
    if (font == nullptr) continue;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    font->MeasureText(line.text.c_str(), &textWidth, &textHeight, false);
    const int alpha = std::clamp(static_cast<int>(line.alpha * 255.0f), 0, 255);
    const auto shadow = static_cast<uint32_t>(alpha >> 2) << 24;
    const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
    const float x = layout.safeLeft + layout.safeWidth * 0.5f;
    // Centred on the line's y.
    const float y = std::sin(line.phase) * 10.0f + (line.y - textHeight * 0.5f);
    font->SetScale(line.scale, line.scale);
    const float wrap = line.scale * layout.safeWidth * 0.8f;
    static constexpr float kOffsets[4][2] = {{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}};
    for (const auto& offset : kOffsets) {
      font->DrawText(x + offset[0], y + offset[1], shadow, line.text.c_str(), BitmapFont::kAlignCentre, wrap);
    }
    font->DrawText(x, y, colour, line.text.c_str(), BitmapFont::kAlignCentre, wrap);
  }
  if (pauseCountersFont != nullptr) pauseCountersFont->SetScale(1.0f, 1.0f);
  if (countersFont != nullptr) countersFont->SetScale(1.0f, 1.0f);
}
