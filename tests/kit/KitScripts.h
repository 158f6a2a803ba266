#pragma once

// The kit's tests look up a critter's script of a given type: each look-up is null where there
// is no such critter or the script asked for is of another type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "scene/TorvaScript.h"

// The critter's top script, the one that runs.
template <class T>
T* ScriptOf(const Critter* critter) {
  return critter != nullptr ? dynamic_cast<T*>(critter->GetScript()) : nullptr;
}

template <class T>
T* ScriptOf(const GameKit& kit, const std::string& name) {
  return ScriptOf<T>(kit.FindCritter(name));
}

// The first script pushed on the critter's stack; null for an empty stack.
template <class T>
T* FirstScriptOf(const Critter* critter) {
  return critter != nullptr && !critter->GetScriptStack().empty()
             ? dynamic_cast<T*>(critter->GetScriptStack().front())
             : nullptr;
}

template <class T>
T* FirstScriptOf(const GameKit& kit, const std::string& name) {
  return FirstScriptOf<T>(kit.FindCritter(name));
}

// The script the top one's script-below links end at.
template <class T>
T* BaseScriptOf(const Critter* critter) {
  return critter != nullptr ? dynamic_cast<T*>(critter->GetBaseScript()) : nullptr;
}

template <class T>
T* BaseScriptOf(const GameKit& kit, const std::string& name) {
  return BaseScriptOf<T>(kit.FindCritter(name));
}

// The first script on the critter's stack, from the first pushed up, that is a T.
template <class T>
T* AnyScriptOf(const Critter* critter) {
  if (critter == nullptr) return nullptr;
  for (TorvaScript* script : critter->GetScriptStack()) {
    if (auto* found = dynamic_cast<T*>(script)) return found;
  }
  return nullptr;
}

template <class T>
T* AnyScriptOf(const GameKit& kit, const std::string& name) {
  return AnyScriptOf<T>(kit.FindCritter(name));
}

// A critter as the zone's layout places it: its top script's class (empty for a plain prop)
// and where on the ground it stands.
struct PlacedCritter {
  const char* name;
  const char* script;
  float x, z;
};

// Each critter is there with its top script, standing within `within` of its place.
inline void ExpectPlaced(const GameKit& kit, const std::vector<PlacedCritter>& placed, float within) {
  for (const PlacedCritter& p : placed) {
    SCOPED_TRACE(p.name);
    Critter* critter = kit.FindCritter(p.name);
    ASSERT_NE(critter, nullptr);
    if (p.script[0] != '\0') {
      const std::vector<std::string> stack = kit.ScriptStack(*critter);
      ASSERT_FALSE(stack.empty());
      EXPECT_EQ(stack.back(), p.script);
    }
    EXPECT_NEAR(critter->GetWorldPosition().x, p.x, within);
    EXPECT_NEAR(critter->GetWorldPosition().z, p.z, within);
  }
}
