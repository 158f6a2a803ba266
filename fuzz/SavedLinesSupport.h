#pragma once

// What the saved-lines fuzz targets share: lines saved from a block must load back into a
// fresh object and save as the same lines, and each object made for a round goes with
// everything it made before the next.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"
#include "scene/TorvaSceneNode.h"

namespace fuzz {

// Destroys the node with its scripts and the nodes it made under itself.
inline void DeleteNode(TorvaSceneNode* node) {
  node->Destroy();
  node->QueueIfDead();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
}

// The critters a class made as it was created (a blender's weapon, say): nothing else owns
// them outside a zone.
inline void DeleteSpawnedCritters() {
  CritterManager* manager = GetCritterManager();
  if (manager == nullptr) return;
  std::vector<Critter*> spawned;
  manager->CollectCrittersByPrefix(spawned, "", 0);
  manager->Clear();
  for (Critter* critter : spawned) critter->QueueIfDead();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
}

// Bytes as a block's text; `loadAndSave(block)` loads it into a new object and returns what
// that saves. Aborts when those lines, loaded into another, do not save as the same lines.
template <typename LoadAndSave>
void CheckSavedLinesSettle(const uint8_t* bytes, size_t size, const char* blockName, LoadAndSave&& loadAndSave) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::unique_ptr<TextData> block = TextData::CreateFromText(text, blockName);
  if (block == nullptr) return;
  const std::string first = loadAndSave(*block);
  const std::unique_ptr<TextData> again = TextData::CreateFromText(first, blockName);
  if (again == nullptr || loadAndSave(*again) != first) std::abort();
}

// A script class and the node it lives on: the node type's name, empty for a plain critter,
// "-" for a plain node.
struct SavedClass {
  const char* className;
  const char* nodeType;
};

// Checks that each class's saved lines settle: the bytes are loaded into the class's script
// on a new node of its kind, then saved. Aborts when a class or node type is missing.
template <size_t Count>
void CheckClassesSettle(const uint8_t* bytes, size_t size, const char* blockName,
                        const SavedClass (&classes)[Count]) {
  for (const SavedClass& entry : classes) {
    CheckSavedLinesSettle(bytes, size, blockName, [&entry](const TextData& block) {
      const std::string_view type = entry.nodeType;
      TorvaSceneNode* node = type == "-"   ? new TorvaSceneNode(TorvaSceneNode::kKindPlain)
                             : type.empty() ? new Critter()
                                            : NodeTypeRegistry::Instance().Create(std::string(type));
      if (node == nullptr) std::abort();
      TorvaScript* script = ScriptManager::Instance().CreateScript(entry.className, node);
      if (script == nullptr || script->GetClassName().empty()) std::abort();
      node->AttachScript(script);
      script->LoadVariables(block);
      std::string saved = script->SaveVariables();
      DeleteNode(node);
      DeleteSpawnedCritters();
      return saved;
    });
  }
}

}  // namespace fuzz
