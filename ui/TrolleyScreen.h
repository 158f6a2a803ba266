#pragma once

// The trolley map: the discovered stops that the map file lists, drawn on the map
// picture, with a cursor at the selected one. The player picks where the trolley
// goes (A, accept or the jump key) or goes back to where he boarded (B or back);
// up and down pick the nearest stop that way, left and right cycle through them.
// The trolley registry opens it in the HUD's place and destroys it at the travel
// decision; it runs on the interface's real-time step while the game clock waits.

#include <cstdint>
#include <string>
#include <vector>

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BitmapFont;

class TrolleyScreen : public UINode {
 public:
  // Within this of 1 the dot product of a stop's direction with straight up or down
  // counts as that way (about 37 degrees).
  static constexpr float kVerticalTolerance = 0.2f;
  static constexpr float kStickEdge = 0.5f;
  static constexpr float kNameY = 75.0f;

  struct Item {
    std::string name;
    std::u16string displayName;
    // Map-picture pixels.
    float x = 0.0f;
    float y = 0.0f;
    SpriteImage sprite;
    float alpha = 0.0f;
  };

  // What the player asked for this frame.
  struct Commands {
    bool travel = false;
    bool back = false;
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
  };

  // Takes the registry's shown stops; plays the song "trolley", keeping the one that
  // played.
  TrolleyScreen();
  // The kept song plays again, or the music stops when none played.
  ~TrolleyScreen() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // One frame with these commands, dt seconds of interface time.
  void Step(const Commands& commands, float dt);
  // The commands from the active device, the menu commands and the bound keys; the
  // stick counts only on the frame it crosses 0.5.
  Commands ReadCommands();

  // Among the other items the nearest whose direction from the selected one is
  // within the tolerance of straight up (screen -y) or down; items at the selected
  // one's own point have no direction and are skipped. -1 for none.
  static int32_t FindVerticalNeighbour(const std::vector<Item>& items, int32_t selected, bool up);

  const std::vector<Item>& GetItems() const { return items_; }
  int32_t GetCurrentIndex() const { return current_; }
  int32_t GetSelectedIndex() const { return selected_; }
  float GetMapX() const { return mapX_; }
  float GetMapTop() const { return mapTop_; }
  float GetCursorX() const { return cursorX_; }
  float GetCursorY() const { return cursorY_; }
  bool IsCursorMoving() const { return cursorMoving_; }
  const std::string& GetSavedSong() const { return savedSong_; }

 private:
  void Scroll(float dt);
  void Select(int32_t index);

  std::vector<Item> items_;
  int32_t current_ = -1;
  int32_t selected_ = -1;
  SpriteImage map_;
  float mapX_ = 0.0f;
  float mapTop_ = 0.0f;
  SpriteImage cursor_;
  float cursorX_ = 0.0f;
  float cursorY_ = 0.0f;
  bool cursorMoving_ = false;
  bool firstFrame_ = true;
  BitmapFont* font_ = nullptr;
  std::string savedSong_;
  float stickX_ = 0.0f;
  float stickY_ = 0.0f;
};
