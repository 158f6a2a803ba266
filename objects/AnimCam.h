#pragma once

// The camera of the zones' camera data: it can stay current for a set time and
// then give the view back to the player camera, and it can fly a camera path (a
// ".campath" clip named after the node, from the animation cache) forwards or
// backwards each time it becomes current. Reaching the path's end tells the
// node's top script (OnAnimationFinished).

#include "foundation/SmartRef.h"
#include "objects/GameCam.h"

class SceneAnimation;

class AnimCam : public GameCam {
 public:
  AnimCam();
  ~AnimCam() override;

  // Restarts the timer and, with playsPath, the path; then the node's top
  // script's Activate.
  void Activate() override;
  // While current with a duration: counts the timer down on the game clock and,
  // once it runs out, drops the path and restores the player camera.
  void LateUpdate() override;

  // Seconds the camera stays current once activated; 0 until another switch,
  // and a negative one runs out on the first frame. Set by SwitchToCamera.
  float duration = 0.0f;
  float timer = 0.0f;
  SmartRef<SceneAnimation> path;
};
