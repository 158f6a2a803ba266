#pragma once

// A reference to a script that does not keep it: it reads null once the script
// is deleted, and a killed script counts as gone already. For holders that may
// outlive the script they call back (a song's listener, a timer's owner).

#include <memory>

#include "scene/TorvaScript.h"

class ScriptRef {
 public:
  ScriptRef() = default;
  explicit ScriptRef(TorvaScript* script) {
    if (script != nullptr) cell_ = script->GetLifeCell();
  }

  // The script while it exists and has not been killed; else null.
  TorvaScript* Get() const {
    TorvaScript* script = cell_ != nullptr ? *cell_ : nullptr;
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }
  bool IsSet() const { return cell_ != nullptr; }

 private:
  std::shared_ptr<TorvaScript*> cell_;
};
