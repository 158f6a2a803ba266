#pragma once

// What a critter asks of the critter manager: its registry entry, the spawns
// it makes (drops, dust motes) and the hero. The manager implements this and
// installs itself when it is built; with none installed a critter is filed
// nowhere, spawns make nothing and there is no hero. Tests install recording ones.

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "render/models/ModelCache.h"

class Critter;

class CritterManagerInterface {
 public:
  virtual ~CritterManagerInterface() = default;

  // The hero's node, or null.
  virtual Critter* GetHero() const = 0;
  // The critter filed under the lower-cased name; null when there is none or it was killed.
  virtual Critter* FindCritter(const std::string& /*name*/) const { return nullptr; }
  // Removes the entry under the lower-cased name only when it refers to this very
  // critter; destroys nothing.
  virtual void UnregisterCritter(const std::string& name, const Critter* critter) = 0;
  // A new critter, named (an empty name gets a generated one), scripted and added to
  // the zone (0: the scene root); null when none is made. A null typeNameOverride
  // takes type as the type name.
  virtual Critter* SpawnCritter(const std::string& name, const std::string& type, const char* typeNameOverride,
                                const ModelHandle& model, const Vector3& position, const Quaternion& rotation,
                                int32_t zone) = 0;
};

// Installing null restores the default.
CritterManagerInterface& GetCritterManagerInterface();
void SetCritterManagerInterface(CritterManagerInterface* manager);
