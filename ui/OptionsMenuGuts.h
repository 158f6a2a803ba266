#pragma once

// The body of the options menu, shared by the pause menu and the front end: four pages
// (main, controls, audio, video), the pad-layout picture and the key bindings of the
// controls page. It reads the menu commands, writes the player's options and saves them.
// Its owner places it and forwards Render and LateUpdate while it is open; the node is
// not part of any scene. Main thread only.

#include <cstdint>
#include <vector>

#include "render/assets/SpriteImage.h"
#include "scene/TorvaSceneNode.h"
#include "ui/SpentPress.h"

class BitmapFont;
class DeferredDisplayChangedEvent;
class InputManager;

class OptionsMenuGuts : public TorvaSceneNode {
 public:
  // Told when the player backs out of the main page.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnOptionsClosed() = 0;
  };

  enum Page : int32_t { kPageMain = 0, kPageControls = 1, kPageAudio = 2, kPageVideo = 3 };
  // Rows of the controls page with a view or a slider of their own.
  static constexpr int32_t kControlsLayoutRow = 3;
  static constexpr int32_t kControlsKeysRow = 4;
  static constexpr int32_t kControlsMouseSpeedRow = 5;
  static constexpr int32_t kKeyRowCount = 12;
  static constexpr int32_t kNoKeyRow = -1;
  // Main page rows.
  static constexpr int32_t kSubtitlesRow = 3;
  static constexpr int32_t kCreditsRow = 4;
  static constexpr int32_t kVideoApplyRow = 3;
  static constexpr float kVolumeStep = 0.125f;

  OptionsMenuGuts();
  ~OptionsMenuGuts() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  // Rows of the current page: the main page has no credits row while credits are hidden.
  int32_t GetRowCount() const;
  // The option that a key row binds; null outside 0..11.
  static int32_t* KeyRowBinding(int32_t row);
  static const char* KeyRowLabel(int32_t row);
  // Marker places of the music, sound and cinematic sliders, as the last update left them.
  float GetVolumeMarkerX(int slider) const { return volumeMarkers_[slider].x; }
  float GetVolumeMarkerY(int slider) const { return volumeMarkers_[slider].y; }

  // The display-changed event's handler.
  void OnDisplayChanged(DeferredDisplayChangedEvent* event);
  // The owner opened the menu with an accept press: the menu's main page does not take it.
  void SpendPress() { spentPress_.Spend(); }
  // The owner closes around the menu: it is left from any page or view as backing out of
  // each would leave it, saving the options and telling the listener.
  void Leave();

  int32_t selectedRow = 0;
  int32_t page = kPageMain;
  std::vector<int32_t> rowStack;
  float sliderSpan = 0.0f;
  Listener* listener = nullptr;
  // While set the menu neither draws nor reads input; the credits' owner clears it.
  bool creditsRunning = false;
  bool layoutViewOpen = false;
  bool keyViewOpen = false;
  int32_t selectedKeyRow = 0;
  int32_t waitingKeyRow = kNoKeyRow;
  // Video settings chosen but not yet applied.
  int32_t pendingWidth = 0;
  int32_t pendingHeight = 0;
  int32_t pendingQuality = 0;
  int32_t pendingDisplayMode = 0;
  int32_t resolutionIndex = 0;
  // Width << 16 | height, one per display mode of the renderer, in its order.
  std::vector<int32_t> displayModes;
  // The pause menu's options menu has no credits row.
  bool creditsHidden = false;

 private:
  // True when the frame's input was a back (see LateUpdate).
  bool HandleBack(InputManager& input, int command);
  // True when a waiting row took a key.
  bool CaptureKey(InputManager& input);
  void MoveSelection(int command);
  void Step(InputManager& input, int command);
  void Accept();
  void StepVolume(int slider, int direction);
  void OpenVideoPage();
  void ApplyVideo();
  void PlaceVolumeMarkers();

  void RenderMain(float x0, float y0, float xc);
  void RenderControls(float x0, float y0, float xc);
  void RenderAudio(float x0, float y0, float xc);
  void RenderVideo(float x0, float y0, float xc);
  void RenderLayoutView();
  void RenderKeyView(float x0, float y0, float xc);

  BitmapFont* rowFont_ = nullptr;
  BitmapFont* hintsFont_ = nullptr;
  SpriteImage background_;
  SpriteImage volumeBars_[3];
  SpriteImage volumeMarkerSprites_[3];
  SpriteImage mouseBar_;
  SpriteImage mouseMarker_;
  SpriteImage selectedBar_;
  SpriteImage controlsLayout_;
  bool backgroundRead_ = false;
  bool controlsLayoutRead_ = false;
  struct MarkerPlace {
    float x = 0.0f;
    float y = 0.0f;
  };
  MarkerPlace volumeMarkers_[3];
  // The accept that opened a page, a view or a key wait, until it is let go.
  SpentPress spentPress_;
};

// The six counter widgets of the HUD that the pad-layout picture covers; hidden or shown
// (node only). Nothing without a HUD.
void SetHudCountersHidden(bool hidden);

// Gives the sprite its large picture the first time its screen is shown (read is the
// screen's flag), from the texture cache's kept textures: read once a run, not at every
// level's screens.
void ShowKeptPicture(SpriteImage& sprite, const char* name, bool& read);
