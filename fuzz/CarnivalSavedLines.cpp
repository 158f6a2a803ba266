// The saved lines of the carnival's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SavedLinesSupport.h"
#include "objects/Critter.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/TorvaScript.h"

namespace {

struct CarnivalSavedClass {
  const char* className;
  // The node type it lives on: empty for a plain critter, "-" for a plain node.
  const char* nodeType;
};

// One class a line.
constexpr CarnivalSavedClass kCarnivalClasses[] = {
    {"CarnivalLevelMain", "-"},
    {"GeneratorMain", ""},
    {"BumperBlockMain", ""},
    {"BumperSwitchMain", ""},
};

TorvaSceneNode* MakeCarnivalNode(const CarnivalSavedClass& entry) {
  const std::string type = entry.nodeType;
  if (type == "-") return new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  if (type.empty()) return new Critter();
  TorvaSceneNode* node = NodeTypeRegistry::Instance().Create(type);
  if (node == nullptr) std::abort();
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  for (const CarnivalSavedClass& entry : kCarnivalClasses) {
    fuzz::CheckSavedLinesSettle(bytes, size, "carnival", [&entry](const TextData& block) {
      TorvaSceneNode* node = MakeCarnivalNode(entry);
      TorvaScript* script = ScriptManager::Instance().CreateScript(entry.className, node);
      if (script == nullptr || script->GetClassName().empty()) std::abort();
      node->AttachScript(script);
      script->LoadVariables(block);
      std::string saved = script->SaveVariables();
      fuzz::DeleteNode(node);
      return saved;
    });
  }
  return 0;
}
