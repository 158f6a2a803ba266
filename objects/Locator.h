#pragma once

// A named placement in a zone, read from the zone's "Locators" section: where
// level code puts the hero, cameras and objects. The locator manager owns the
// records; a record's script belongs to its own scene node.

#include <cstdint>
#include <string_view>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "scene/ScriptRef.h"

class TextData;
class TorvaScript;

struct Locator {
  Vector3 location;
  // A quaternion in the order the file writes it.
  Vector4 rotation;
  Vector3 i;
  Vector3 j;
  Vector3 k;
  int32_t zone = 0;
  // Held weakly: a script deleted with its node reads as none.
  ScriptRef script;

  TorvaScript* GetScript() const { return script.Get(); }

  // A missing or short value leaves the rest of its field as it was.
  void Load(const TextData& block);
  // A script of the class on a node of its own, told this record (message 20).
  // False when the class makes no script.
  bool AttachScript(std::string_view className);
};
