#pragma once

// What the dinosaur asks of the museum zone it stands in. The museum's zone script
// implements it and installs itself while it lives (SetLoadedMuseum(this) when built,
// SetLoadedMuseum(nullptr) when destroyed); with no museum loaded the dinosaur bites nothing.

class Critter;

class MuseumForDino {
 public:
  virtual ~MuseumForDino() = default;

  // The walkway piece filed in the sector after the one holding `angle` (radians,
  // wrapped once into [0, 2π); 32 sectors of π/16, the last one wrapping to slot 0),
  // or null when that slot holds none.
  virtual Critter* FindWalkwayPieceAt(float angle) const = 0;
};

namespace museum_for_dino {
inline MuseumForDino*& Slot() {
  static MuseumForDino* loaded = nullptr;
  return loaded;
}
}  // namespace museum_for_dino

// The loaded museum, null when none.
inline MuseumForDino* GetLoadedMuseum() { return museum_for_dino::Slot(); }
inline void SetLoadedMuseum(MuseumForDino* museum) { museum_for_dino::Slot() = museum; }
