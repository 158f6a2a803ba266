#pragma once

// Registration of script classes and node types from static initialisers, so
// that levels create objects by class name without a central list. The
// registries are built on first use, so the order in which files run their
// initialisers does not matter; the libraries holding registrars are linked
// whole so that no registration is dropped.
//
// A factory's new object starts zero-filled because every member of every
// registered class has a default initialiser; memory is never cleared under
// a constructed object.
//
// In a .cpp at namespace scope:
//   TORVA_REGISTER_SCRIPT(FanBoatMain);
//   TORVA_REGISTER_NODE_TYPE(FanBoat);

#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"

#include "scene/TorvaScript.h"

class TorvaSceneNode;

// Null when the allocation fails. When a constructor throws, the new-expression
// frees the memory and the exception passes on to the caller.
template <class T>
TorvaScript* MakeScript(TorvaSceneNode* node) {
  return new (std::nothrow) T(node);
}

// Whether T keeps TorvaScript's own OnCollidedBy: the member's class is then TorvaScript.
template <class T>
constexpr bool KeepsBaseCollidedBy() {
  if constexpr (requires { &T::OnCollidedBy; }) {
    return std::is_same_v<decltype(&T::OnCollidedBy), decltype(&TorvaScript::OnCollidedBy)>;
  } else {
    return false;
  }
}

template <class T>
ScriptFactory NoteScriptClass(ScriptFactory factory) {
  if constexpr (KeepsBaseCollidedBy<T>()) TorvaScript::NoteKeepsBaseCollidedBy(typeid(T));
  return factory;
}

template <class T>
TorvaSceneNode* MakeNode() {
  return new (std::nothrow) T();
}

class ScriptClassRegistrar {
 public:
  ScriptClassRegistrar(std::string_view className, ScriptFactory factory);
  // One factory under several names.
  ScriptClassRegistrar(const std::vector<std::string>& classNames, ScriptFactory factory);
};

class NodeTypeRegistrar {
 public:
  NodeTypeRegistrar(std::string_view typeName, NodeTypeRegistry::Factory factory);
};

#define TORVA_REGISTER_SCRIPT(ClassName)                         \
  static const ScriptClassRegistrar torvaScriptRegistrar_##ClassName( \
      #ClassName, NoteScriptClass<ClassName>(&MakeScript<ClassName>))

#define TORVA_REGISTER_NODE_TYPE(ClassName) \
  static const NodeTypeRegistrar torvaNodeTypeRegistrar_##ClassName(#ClassName, &MakeNode<ClassName>)
