#pragma once

// The short scripts of a landing from a fall: the hero stops, plays the landing
// clip without control, slides on under gravity if the ground lets him, and gets
// control back when the clip ends or another script is pushed over it.

#include <string>

#include "scene/TorvaScript.h"

class Taddo;

class TaddoLanding : public TorvaScript {
 public:
  void Update() override;
  void OnAnimationFinished() override;
  // Ends the landing (control back) and accepts the script.
  bool AcceptScript(const std::string& className) override;

 protected:
  TaddoLanding(TorvaSceneNode* node, const char* clipName);
  Taddo* GetTaddo() const;

 private:
  void End();
};

class TaddoSoftLanding : public TaddoLanding {
 public:
  explicit TaddoSoftLanding(TorvaSceneNode* node);
};

// The hard one raises dust and lets out a groan.
class TaddoHardLanding : public TaddoLanding {
 public:
  explicit TaddoHardLanding(TorvaSceneNode* node);
};
