// Linked like the game: every script class and node type that a library's sources
// register must be known to the registries and creatable by name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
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

// The spellings level data may use for a registered name.
std::vector<std::string> Spellings(const std::string& name) { return {name, ToLower(name), ToUpper(name)}; }

TEST(ProductionLink, EveryRegisteredNodeTypeIsCreatableInAnyCaseWithoutAParent) {
  for (const std::string& name : RegisteredInSources().nodeTypes) {
    const std::type_info* made = nullptr;
    for (const std::string& spelling : Spellings(name)) {
      TorvaSceneNode* node = NodeTypeRegistry::Instance().Create(spelling);
      EXPECT_NE(node, nullptr) << spelling << " is not registered in the game's link";
      if (node == nullptr) continue;
      if (made == nullptr) made = &typeid(*node);
      EXPECT_EQ(typeid(*node), *made) << spelling;
      EXPECT_EQ(node->GetParent(), nullptr) << spelling << ": the caller attaches a new node";
      // With whatever it made under itself.
      node->Destroy();
      node->QueueIfDead();
      ScriptManager::Instance().FlushDeletes();
      NodeTypeRegistry::Instance().FlushPendingDeletes();
    }
  }
}

TEST(ProductionLink, EveryRegisteredScriptClassIsCreatableInAnyCaseForItsNode) {
  for (const std::string& name : RegisteredInSources().scriptClasses) {
    // An unknown name still yields a plain script, so ask the registry first.
    EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name << " is not registered in the game's link";
    const std::type_info* made = nullptr;
    for (const std::string& spelling : Spellings(name)) {
      TorvaSceneNode host(0);
      TorvaScript* script = ScriptManager::Instance().CreateScript(spelling, &host);
      ASSERT_NE(script, nullptr) << spelling;
      if (made == nullptr) made = &typeid(*script);
      EXPECT_EQ(typeid(*script), *made) << spelling;
      EXPECT_EQ(script->GetClassName(), ToLower(name));
      EXPECT_EQ(script->GetNode(), &host) << spelling << ": its constructor binds it to the node";
      EXPECT_TRUE(host.GetScriptStack().empty()) << spelling << ": made for a node, not pushed";
      delete script;
    }
  }
}

// Whatever registers in the link must be found by the listing, or the checks above
// would pass over it: a registrar in a form the listing does not read fails here.
TEST(ProductionLink, EveryNameTheRegistriesHoldIsListed) {
  std::set<std::string> scripts;
  for (const std::string& name : RegisteredInSources().scriptClasses) scripts.insert(ToLower(name));
  for (const std::string& name : ScriptManager::Instance().GetRegisteredClassNames()) {
    EXPECT_TRUE(scripts.count(name) == 1) << "script class " << name << " is registered but not listed";
  }
  std::set<std::string> nodeTypes;
  for (const std::string& name : RegisteredInSources().nodeTypes) nodeTypes.insert(ToLower(name));
  for (const std::string& name : NodeTypeRegistry::Instance().GetRegisteredNames()) {
    EXPECT_TRUE(nodeTypes.count(name) == 1) << "node type " << name << " is registered but not listed";
  }
}

}  // namespace
