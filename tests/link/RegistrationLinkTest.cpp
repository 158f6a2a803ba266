// Linked like the game: every script class and node type that a library's sources
// register must be known to the registries and creatable by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Strings.h"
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
    // An unknown name still yields a plain script, so ask the registry first.
    EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name << " is not registered in the game's link";
    TorvaSceneNode host(0);
    TorvaScript* script = ScriptManager::Instance().CreateScript(name, &host);
    ASSERT_NE(script, nullptr) << name;
    EXPECT_EQ(script->GetClassName(), ToLower(name));
    delete script;
  }
}

}  // namespace
