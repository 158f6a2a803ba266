// Linked like the game: every script class and node type that a library's sources
// register must be known to the registries and creatable by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"
#include "scene/TorvaSceneNode.h"

namespace {

struct Registered {
  std::vector<std::string> scriptClasses;
  std::vector<std::string> nodeTypes;
};

const Registered& RegisteredInSources() {
  static const Registered registered = [] {
    Registered r;
#define SCRIPT_CLASS(name) r.scriptClasses.push_back(name);
#define NODE_TYPE(name) r.nodeTypes.push_back(name);
#include "Registrations.inc"
#undef SCRIPT_CLASS
#undef NODE_TYPE
    return r;
  }();
  return registered;
}

TEST(ProductionLink, EveryRegisteredNodeTypeIsCreatable) {
  for (const std::string& name : RegisteredInSources().nodeTypes) {
    TorvaSceneNode* node = NodeTypeRegistry::Instance().Create(name);
    EXPECT_NE(node, nullptr) << name << " is not registered in the game's link";
    if (node != nullptr) node->DeleteNow();
  }
}

TEST(ProductionLink, EveryRegisteredScriptClassIsCreatable) {
  for (const std::string& name : RegisteredInSources().scriptClasses) {
    TorvaSceneNode host(0);
    TorvaScript* script = ScriptManager::Instance().CreateScript(name, &host);
    EXPECT_NE(script, nullptr) << name << " is not registered in the game's link";
    delete script;
  }
}

}  // namespace
