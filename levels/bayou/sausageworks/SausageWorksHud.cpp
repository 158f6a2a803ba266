/*
 * Draws two icons with a number for each, working the numbers out afresh in each Render instead of
 * keeping them. ReadCounts sends a numbered query to the scripts of the critters named
 * "sausagegrinder" and "sausagemaker", then subtracts each answer from a total in Globals. Render
 * draws what the resulting Counts marks as shown, while LateUpdate keeps the icons at their fixed
 * places.
 */
#include "levels/bayou/sausageworks/SausageWorksHud.h"

#include <algorithm>
#include <cstdio>

#include "core/FontManager.h"
#include "core/Globals.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/assets/BitmapFont.h"
#include "scene/TorvaScript.h"

namespace {

constexpr uint32_t kHudWhite = 0xFFFFFFFFu;
// The machines answer these queries with their counts.
constexpr int32_t kHudAskGrinder = 21;
constexpr int32_t kHudAskMaker = 20;

// The machine's answer, or false when the zone has no such machine.
bool AskMachine(const char* name, int32_t number, int32_t& answer) {
  Critter* critter = GetCritterManagerInterface().FindCritter(name);
  TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr;
  if (script == nullptr) return false;
  // The script writes through the pointer. If it leaves the number unanswered, this still returns
  // true and the caller's starting value stands.
  TorvaScript::Deliver(*script, nullptr, number, &answer);
  return true;
}

void DrawHudCount(BitmapFont* font, int32_t value, float x, float y) {
  if (font == nullptr) return;
  // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
  font->SetScale(SausageWorksHud::kCountScale, SausageWorksHud::kCountScale);
  font->DrawTextNarrow(x, y, kHudWhite, text, 0, 0.0f);
  // The font is fetched by name from FontManager, so the scale goes back to 1 for its next user.
  font->SetScale(1.0f, 1.0f);
}

}  // namespace

SausageWorksHud::SausageWorksHud() : TorvaSceneNode(kKindInterface) {
  font = FontManager::Get().GetFont("counters");
  grinderIcon.SetTextureByName("sausageGrinderIcon");
  makerIcon.SetTextureByName("sausageMakerIcon");
}

SausageWorksHud::~SausageWorksHud() = default;

void SausageWorksHud::LateUpdate() {
  grinderIcon.x = static_cast<int32_t>(kGrinderIconX);
  grinderIcon.y = static_cast<int32_t>(kGrinderIconY);
  makerIcon.x = static_cast<int32_t>(kMakerIconX);
  makerIcon.y = static_cast<int32_t>(kMakerIconY);
}

SausageWorksHud::Counts SausageWorksHud::ReadCounts() {
  const Globals& globals = GetGlobals();
  Counts counts;
  int32_t critters = 0;
  if (AskMachine("sausagegrinder", kHudAskGrinder, critters)) {
    counts.showGrinder = true;
    // With a total of 5 and 3 critters taken in, this shows 2; an answer above the total shows 0.
    counts.grinder = std::max(0, globals.sausageCrittersPerGoo - critters);
  }
  // Starting from the not-started value keeps the counter hidden if the maker gives no answer.
  int32_t goo = kMakerNotStarted;
  // Hidden until the maker's first catch.
  if (AskMachine("sausagemaker", kHudAskMaker, goo) && goo >= 0) {
    counts.showMaker = true;
    counts.maker = std::max(0, globals.sausageGooPerSausage - goo);
  }
  return counts;
}

void SausageWorksHud::Render(const Matrix4& /*world*/) {
  const Counts counts = ReadCounts();
  if (counts.showGrinder) {
    DrawHudCount(font, counts.grinder, kGrinderCountX, kCountY);
    grinderIcon.Draw();
  }
  if (!counts.showMaker) return;
  DrawHudCount(font, counts.maker, kMakerCountX, kCountY);
  makerIcon.Draw();
}
