#pragma once

// The pages counter: the charm pages found in the area, with a page icon while
// pages remain and the mystery box once all are found (when the count stands
// for the golden june bug still to find). Each arriving page is counted into
// the area's progress; the last one makes the area's mystery box appear.

#include <cstdint>

#include "ui/UINode.h"

class Critter;
struct AreaProgress;

class PagesUI : public UINode {
 public:
  PagesUI();
  ~PagesUI() override;

  void Render(const Matrix4& world) override;

  // The number shown for an area's progress: 1 once its golden june bug was
  // found; else the pages found, but 0 once they were all found.
  static int32_t ShownCount(const AreaProgress& progress);
  // Whether the page icon stands beside it (else the mystery box).
  static bool ShowsPageIcon(const AreaProgress& progress);

  Critter* pageIcon = nullptr;
  Critter* boxIcon = nullptr;
  Critter* bugIcon = nullptr;
  int32_t count = 0;
  float numberScale = 1.0f;
};

class PagesUIMain : public UIMain {
 public:
  explicit PagesUIMain(TorvaSceneNode* node);

  // The number's bounce.
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  PagesUI* GetWidget() const;
  float bouncePhase = -1.0f;
};
