#pragma once

// The credits page: a black full-screen page on which the roll's lines scroll upwards at
// MISC_CREDITS_SCROLLRATE pixels a second, from just below the screen until the last line
// (the logo) has left the top. The roll ends when the owner is cleared: by the scroll at
// its end, or by the credits script when the player skips. The page stays drawn, black,
// until the node goes.

#include <cstdint>

#include "ui/UINode.h"

class TaddoCredits;

class CreditsScroll : public UINode {
 public:
  CreditsScroll(TaddoCredits* owner, float top);
  ~CreditsScroll() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  TaddoCredits* GetOwner() const { return owner_; }
  // Null ends the roll.
  void SetOwner(TaddoCredits* owner) { owner_ = owner; }
  float GetTop() const { return top_; }
  int32_t GetFirstLine() const { return firstLine_; }

 private:
  TaddoCredits* owner_ = nullptr;
  float top_ = 0.0f;
  int32_t firstLine_ = 0;
};
