#pragma once

// What the game core and the object framework ask of the level's HUD, which
// sits above them (ui/). The user-interface library installs its own at
// start-up; with none installed the screen is never fading and writes are
// ignored, and tests install recording ones.

class HudInterface {
 public:
  virtual ~HudInterface() = default;
  // The HUD's screen-fade-active flag. Nothing in the HUD sets it; whoever needs
  // it set writes it, and the HUD clears it once the fade is back at 0.
  virtual bool IsScreenFadeActive() const = 0;
  virtual void SetScreenFadeActive(bool active) = 0;
  // The HUD fades in from black over this time (at once when not positive).
  virtual void SetFadeTime(float /*seconds*/) {}
};

namespace CoreServices {

// Installing null restores the default.
HudInterface& GetHud();
void SetHud(HudInterface* hud);

}  // namespace CoreServices
