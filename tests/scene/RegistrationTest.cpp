// Registration from static initialisers: script classes and node types are
// known before main, creatable by name in any letter case, and listed.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

// Registers probe scripts and a probe node type from namespace-scope objects, then looks them up
// through two singletons, ScriptManager and NodeTypeRegistry. The registrars run during static
// initialisation, so the tests find the names already there; only the replacement test registers
// more. A name leads to a factory, which builds a fresh object the test owns, and a dynamic_cast
// tells which class came out. Further script classes differ in whether they override OnCollidedBy
// and whether they are registered, which together decide what ListensToCollidedBy answers.
class RegistrationProbeMain : public TorvaScript {
 public:
  explicit RegistrationProbeMain(TorvaSceneNode* node) : TorvaScript(node) {}
  int32_t counter = 0;
};
TORVA_REGISTER_SCRIPT(RegistrationProbeMain);

// One class behind many names, as a course's gate regions are.
class ProbeGateRegionMain : public TorvaScript {
 public:
  explicit ProbeGateRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
};

// Builds probegate00_RegionMain to probegate81_RegionMain, 82 names in all. The registrar below
// and the test that looks the names up both call it, so the two lists cannot drift apart.
std::vector<std::string> ProbeGateNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 82; ++i) {
    names.push_back(FormatString("probegate%02i_RegionMain", i));
  }
  return names;
}
// These names share one factory, so the class alone cannot tell a script which gate it is; that
// has to come from the name it was created under, which GetClassName returns.
const ScriptClassRegistrar g_probeGates(ProbeGateNames(), &MakeScript<ProbeGateRegionMain>);

class RegistrationProbeNode : public TorvaSceneNode {
 public:
  RegistrationProbeNode() : TorvaSceneNode(kKindPlain) {}
};
TORVA_REGISTER_NODE_TYPE(RegistrationProbeNode);

// Which registered classes a collision query tells of contacts: a class that keeps the
// base class's empty OnCollidedBy needs no telling.
class QuietProbeMain : public TorvaScript {
 public:
  explicit QuietProbeMain(TorvaSceneNode* node) : TorvaScript(node) {}
  // Overriding this handler must not count as listening to OnCollidedBy.
  void OnCollision(int32_t, TorvaSceneNode*, CollisionHit*) override {}
};
TORVA_REGISTER_SCRIPT(QuietProbeMain);
class HearingProbeMain : public TorvaScript {
 public:
  explicit HearingProbeMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void OnCollidedBy(int32_t, TorvaSceneNode*, CollisionHit*) override {}
};
TORVA_REGISTER_SCRIPT(HearingProbeMain);
// Hears through the class it comes from.
class HearingChildProbeMain : public HearingProbeMain {
 public:
  explicit HearingChildProbeMain(TorvaSceneNode* node) : HearingProbeMain(node) {}
};
TORVA_REGISTER_SCRIPT(HearingChildProbeMain);
// Keeps the base handler but was never registered: nothing vouches for it.
class UnregisteredQuietProbe : public TorvaScript {
 public:
  explicit UnregisteredQuietProbe(TorvaSceneNode* node) : TorvaScript(node) {}
};
// A registered quiet class's subclass that is not registered itself.
class QuietChildProbe : public QuietProbeMain {
 public:
  explicit QuietChildProbe(TorvaSceneNode* node) : QuietProbeMain(node) {}
};

// Two classes registered under one name: the later registration holds.
class FirstReplaced : public TorvaScript {
 public:
  explicit FirstReplaced(TorvaSceneNode* node) : TorvaScript(node) {}
};
class SecondReplaced : public TorvaScript {
 public:
  explicit SecondReplaced(TorvaSceneNode* node) : TorvaScript(node) {}
};

// Constructors that run out of memory after their object was allocated.
class ThrowingProbeMain : public TorvaScript {
 public:
  explicit ThrowingProbeMain(TorvaSceneNode* node) : TorvaScript(node) { throw std::bad_alloc(); }
};
class ThrowingProbeNode : public TorvaSceneNode {
 public:
  ThrowingProbeNode() : TorvaSceneNode(kKindPlain) { throw std::bad_alloc(); }
};

TEST(Registration, StaticRegistrarsRanBeforeMain) {
  EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered("RegistrationProbeMain"));
  EXPECT_TRUE(NodeTypeRegistry::Instance().IsRegistered("RegistrationProbeNode"));
}

TEST(Registration, ScriptsAndNodesAreCreatedByNameInAnyCase) {
  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  for (const char* name : {"RegistrationProbeMain", "registrationprobemain", "REGISTRATIONPROBEMAIN"}) {
    std::unique_ptr<TorvaScript> script(ScriptManager::Instance().CreateScript(name, &node));
    auto* probe = dynamic_cast<RegistrationProbeMain*>(script.get());
    ASSERT_NE(probe, nullptr) << name;
    // The name reported is the lower-cased key, not the spelling that was asked for or registered.
    EXPECT_EQ(probe->GetClassName(), "registrationprobemain");
    EXPECT_EQ(probe->counter, 0);
  }
  for (const char* name : {"RegistrationProbeNode", "registrationprobenode", "REGISTRATIONPROBENODE"}) {
    std::unique_ptr<TorvaSceneNode> made(NodeTypeRegistry::Instance().Create(name));
    EXPECT_NE(dynamic_cast<RegistrationProbeNode*>(made.get()), nullptr) << name;
  }
}

TEST(Registration, OneRegistrarCanRegisterManyNamesWithOneFactory) {
  ScriptManager& manager = ScriptManager::Instance();
  for (const std::string& name : ProbeGateNames()) {
    EXPECT_TRUE(manager.IsClassRegistered(name)) << name;
  }
  // 82 is one past the last index the loop in ProbeGateNames reaches, so this fails if lookup
  // matched on a prefix or a pattern.
  EXPECT_FALSE(manager.IsClassRegistered("probegate82_regionmain"));

  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  std::unique_ptr<TorvaScript> gate(manager.CreateScript(FormatString("PROBEGATE%02i_REGIONMAIN", 37), &node));
  ASSERT_NE(dynamic_cast<ProbeGateRegionMain*>(gate.get()), nullptr);
  EXPECT_EQ(gate->GetClassName(), "probegate37_regionmain");
}

TEST(Registration, TheRegisteredNamesAreListedLowerCasedInOrder) {
  const std::vector<std::string> scripts = ScriptManager::Instance().GetRegisteredClassNames();
  EXPECT_TRUE(std::is_sorted(scripts.begin(), scripts.end()));
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), "registrationprobemain"), scripts.end());
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), "probegate81_regionmain"), scripts.end());
  for (const std::string& name : scripts) {
    EXPECT_EQ(name, ToLower(name));
  }
  const std::vector<std::string> nodes = NodeTypeRegistry::Instance().GetRegisteredNames();
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "registrationprobenode"), nodes.end());
}

// Only a failed allocation gives null; the memory of a failed construction is
// freed (the sanitizer build would report it) and its exception passes on.
TEST(Registration, AFactorysConstructorExceptionPassesOn) {
  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  EXPECT_THROW(MakeScript<ThrowingProbeMain>(&node), std::bad_alloc);
  EXPECT_THROW(MakeNode<ThrowingProbeNode>(), std::bad_alloc);
}

TEST(Registration, ALaterRegistrationReplacesTheEarlierOne) {
  ScriptManager& manager = ScriptManager::Instance();
  // The two spellings differ only in case and so fold to one key, replacedprobemain. Registration
  // happens when the registrar object is constructed, so declaring second after first is what
  // makes it the later one.
  const ScriptClassRegistrar first("ReplacedProbeMain", &MakeScript<FirstReplaced>);
  const ScriptClassRegistrar second("REPLACEDPROBEMAIN", &MakeScript<SecondReplaced>);
  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  std::unique_ptr<TorvaScript> script(manager.CreateScript("replacedprobemain", &node));
  EXPECT_NE(dynamic_cast<SecondReplaced*>(script.get()), nullptr);
}

TEST(Registration, OnlyClassesKnownToKeepTheEmptyCollidedByHandlerGoUntold) {
  // Settled at compile time from the class type. The child class gives false because the handler
  // it would run is HearingProbeMain's, though it declares none itself.
  static_assert(KeepsBaseCollidedBy<QuietProbeMain>());
  static_assert(!KeepsBaseCollidedBy<HearingProbeMain>());
  static_assert(!KeepsBaseCollidedBy<HearingChildProbeMain>());
  // Declared before the cases so that it outlives the scripts built on it; locals are destroyed in
  // reverse order.
  TorvaSceneNode node(TorvaSceneNode::kKindPlain);
  struct Case {
    const char* what;
    std::unique_ptr<TorvaScript> script;
    bool listens;
  };
  // A script goes untold only if its exact class is registered and keeps the base handler;
  // otherwise the answer is true. QuietChildProbe shows that a parent's registration does not
  // carry over, since a subclass could have its own handler. The first entry is built directly,
  // not by name, and still gives false, so the answer follows the class and not the way the object
  // was made.
  Case cases[] = {
      {"registered, keeps the base", std::make_unique<QuietProbeMain>(&node), false},
      {"registered, own handler", std::make_unique<HearingProbeMain>(&node), true},
      {"registered, inherits a handler", std::make_unique<HearingChildProbeMain>(&node), true},
      {"keeps the base, not registered", std::make_unique<UnregisteredQuietProbe>(&node), true},
      {"subclass of a quiet class, not registered", std::make_unique<QuietChildProbe>(&node), true},
      {"made by name", std::unique_ptr<TorvaScript>(ScriptManager::Instance().CreateScript("quietprobemain", &node)),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.script, nullptr);
    EXPECT_EQ(c.script->ListensToCollidedBy(), c.listens);
    // The second call must agree with the first, so an answer that changes once it has been asked
    // for is caught.
    EXPECT_EQ(c.script->ListensToCollidedBy(), c.listens) << "asked again";
  }
}

}  // namespace
