#pragma once

// How a level's cutscene gives the hero back once it ends or is skipped.

#include <optional>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"

class Taddo;

struct HeroHandBack {
  // Left hidden when a zone change follows.
  bool hidden = false;
  // His whammy state from before the cutscene.
  bool whammyReady = false;
  // Control, idling and clip speed back, for cutscenes that took them.
  bool control = false;
  // Where he is put; he stays where he stands without one (or when the zone lacks the
  // locator). A locator turns him onto its K axis.
  const char* locator = nullptr;
  std::optional<Vector3> position;
  std::optional<Quaternion> rotation;
};

// The cutscene's actor script off him (his own scripts stay), shown or hidden, placed,
// at rest, his whammy state restored. A null hero does nothing.
void HandBackHero(Taddo* hero, const HeroHandBack& how);

// The view back from a cutscene's last shot: played to its end, the final camera (when
// named) is shown, the hero camera snaps to the shot now showing and the view blends back
// over 1 s; skipped, it cuts back at once.
void GiveViewBack(bool skipped, const char* finalCamera);
