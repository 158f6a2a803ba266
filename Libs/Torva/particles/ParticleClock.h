#pragma once

// The two clocks particle nodes run on, in seconds: the game clock and the real-time
// clock of the engine's input manager (both 0 without an engine). Tests install their own.

class ParticleClock {
 public:
  virtual ~ParticleClock() = default;
  virtual double GetGameTime() const;
  virtual double GetRealTime() const;
  // The game time in single precision, as clones compare it frame to frame.
  virtual float GetGameTimeF() const;

  // The installed clock; null installs the engine's again.
  static const ParticleClock& Get();
  static void Install(const ParticleClock* clock);
};
