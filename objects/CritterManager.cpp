/*
 * Creates critters, files them in a registry under lower-case names, and finds, messages, saves
 * and destroys them through it. A spawn picks a free name, makes and prepares the node, adds it to
 * the scene, attaches its script and only then files it, since the earlier steps can run code that
 * takes the name. Loops that run script code work on a snapshot and recheck each entry before
 * touching it, because a script may remove critters on the way. The registry does not keep a
 * critter alive: a critter takes its own entry out when it is destroyed.
 */
#include "objects/CritterManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "render/models/GatorModel.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

CritterManager* g_current = nullptr;

// A critter kept after death is still alive as a node but has killDone set, so both tests are
// needed.
bool IsLive(const Critter& critter) { return critter.IsAlive() && !critter.killDone; }

// Names are looked up without case: a node named with capitals still has the prefix.
bool HasPrefix(const Critter& critter, std::string_view lowerPrefix) {
  // lowerPrefix must already be lower case, as only the critter's name is folded here, and only
  // for A to Z. An empty prefix matches every name.
  const std::string& name = critter.GetName();
  if (name.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerPrefix[i]) return false;
  }
  return true;
}

// Zone 0 as a filter means any zone.
bool InZone(const Critter& critter, int32_t zone) { return zone == 0 || critter.GetZoneId() == zone; }

// Whether the block the critter writes reads back with the same name and instance name.
bool BlockWritable(const Critter& critter) {
  const std::unique_ptr<TextData> probe = TextData::CreateEmpty();
  TextData* block = probe->AddSection(critter.GetBlockName());
  if (block == nullptr) return false;
  if (!critter.GetInstanceName().empty()) block->AddValue("instancename", critter.GetInstanceName());
  return block->CanWrite(1);
}

}  // namespace

// The process's manager: built before main, so level code and the hero's node can
// always reach one.
static CritterManager g_processManager;

CritterManager* GetCritterManager() { return g_current; }

// Remembers the manager and interface it replaces, so managers can nest; the destructor puts them
// back only if this one is still current.
CritterManager::CritterManager() : previous_(g_current), previousInterface_(&GetCritterManagerInterface()) {
  g_current = this;
  SetCritterManagerInterface(this);
}

CritterManager::~CritterManager() {
  if (g_current == this) g_current = previous_;
  if (&GetCritterManagerInterface() == this) SetCritterManagerInterface(previousInterface_);
}

// Returns a lower-case name that no filed critter has. With "Frog" requested, "frog" taken and the
// counter at 3, it tries "frog3", then "frog4" if that is taken too. The counter is shared by all
// names of its spawn path, so the numbers of one name can have gaps. A killed critter still in the
// registry keeps its name taken.
std::string CritterManager::FreeName(const std::string& name, const char* generatedFormat, int32_t& counter) const {
  const std::string key = ToLower(name);
  std::string final = key;
  if (key.empty()) final = FormatString(generatedFormat, counter++);
  // Until free: a name the counter makes may itself be taken.
  while (registry_.contains(final)) {
    final = key.empty() ? FormatString(generatedFormat, counter++) : FormatString("%s%d", key.c_str(), counter++);
  }
  return final;
}

Critter* CritterManager::MakeNode(const std::string& requestedName, const std::string& type) const {
  NodeTypeRegistry& types = NodeTypeRegistry::Instance();
  TorvaSceneNode* node = nullptr;
  // The name asked for, never the numbered one it may get: a repeat of "bead" numbered
  // "bead2" is no big bead.
  if (!requestedName.empty() && types.IsRegistered(requestedName)) {
    node = types.Create(requestedName);
  } else if (types.IsRegistered(type)) {
    node = types.Create(type);
  }
  auto* critter = dynamic_cast<Critter*>(node);
  if (critter == nullptr) {
    // A factory that makes no critter gives a plain one instead.
    delete node;
    critter = new Critter();
  }
  return critter;
}

void CritterManager::PrepareNode(Critter& critter, const std::string& finalName, const std::string& type,
                                 const char* typeNameOverride) {
  // The type name must be set before the next line, which looks up the starting health by it.
  critter.SetTypeName(typeNameOverride != nullptr ? std::string_view(typeNameOverride) : std::string_view(type));
  critter.health = critter.maxHealth = damage_.GetStartHealth(critter.GetTypeName());
  critter.SetName(finalName);
}

void CritterManager::ApplyModel(Critter& critter, const ModelHandle& model) const {
  const GatorModel* gator = model.Get();
  if (gator == nullptr) return;
  // A node that already has a height or a radius keeps both; only one with neither takes its size
  // from the model's cylinder. A half height of 0.9 gives a height of 1.8 and a centreOffset 0.9
  // up.
  if (critter.GetHeight() == 0.0f && critter.GetRadius() == 0.0f) {
    critter.SetRadius(gator->GetCollisionCylinder().radius);
    critter.SetHeight(gator->GetCollisionCylinder().halfHeight * 2.0f);
  }
  critter.centreOffset = Vector3(0.0f, critter.GetHeight() * 0.5f, 0.0f);
  if (!critter.sharesPose && !gator->HasCollisionParts()) {
    // Undrawn, only the bones up to the one that moves the critter are posed.
    const int32_t bone = std::max(gator->FindBone("move"), gator->FindBone("main"));
    // Turns an index into a count: with "move" at 3 and "main" at 1, four bones are posed. An
    // index of 0 or below sets no limit.
    if (bone > 0) critter.SetSkipAnimationWhenUnseen(static_cast<uint32_t>(bone) + 1);
  }
}

void CritterManager::AttachScripts(Critter& critter, const std::string& requestedName, const std::string& type) const {
  ScriptManager& scripts = ScriptManager::Instance();
  // The name asked for decides, so a numbered repeat ("froghom3") gets the same script as
  // the first, and never the class its number happens to spell.
  if (!requestedName.empty() && scripts.IsClassRegistered(requestedName + "Main")) {
    critter.AttachScriptByName(requestedName + "Main");
  } else if (scripts.IsClassRegistered(type + "Main")) {
    critter.AttachScriptByName(type + "Main");
  }
  // An unregistered class name gives a plain script.
  if (critter.GetScriptStack().empty()) critter.AttachScriptByName("noscript");
}

// Files the critter under its node name. FreeName ran before the node joined the scene and got its
// script, so the name is tested again here, and the node is renamed along with its key so that the
// two still agree when it unregisters.
void CritterManager::File(Critter& critter, int32_t& counter) {
  std::string name = critter.GetName();
  if (registry_.contains(name)) {
    // A script made while spawning took the name: the newcomer moves on.
    name = FreeName(name, "bugbug%d", counter);
    critter.SetName(name);
  }
  RegisterCritter(name, &critter);
}

Critter* CritterManager::SpawnCritter(const std::string& name, const std::string& type, const char* typeNameOverride,
                                      const ModelHandle& model, const Vector3& position, const Quaternion& rotation,
                                      int32_t zone) {
  const std::string finalName = FreeName(name, "bugbug%d", spawnCounter_);
  // Gets the requested name, not finalName, for the reason given in MakeNode; AttachScripts below
  // does the same.
  Critter* critter = MakeNode(name, type);
  PrepareNode(*critter, finalName, type, typeNameOverride);
  critter->SetModel(model);
  critter->SetWorldPosition(position);
  critter->homePosition = position;
  critter->SetRotation(rotation);
  critter->homeRotation = rotation;
  // Runs after SetModel and before the node enters the scene, so the size and centreOffset are set
  // by the time any script runs.
  ApplyModel(*critter, model);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(critter, zone);
  AttachScripts(*critter, name, type);
  File(*critter, spawnCounter_);
  return critter;
}

Critter* CritterManager::SpawnCritterFromData(const std::string& name, const std::string& type,
                                              const char* typeNameOverride, const ModelHandle& model,
                                              const TextData& block) {
  const std::string finalName = FreeName(name, "bugbug2%d", dataSpawnCounter_);
  Critter* critter = MakeNode(name, type);
  PrepareNode(*critter, finalName, type, typeNameOverride);
  critter->SetModel(model);
  critter->LoadProperties(block);
  // Comes after LoadProperties, so a size the node has by then wins over the model's cylinder.
  ApplyModel(*critter, model);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
    scene->AddNode(critter, block.GetInt("Zone", 0));
  }
  AttachScripts(*critter, name, type);
  // The script has to be attached first, as it is the one that reads its variables from the block.
  if (TorvaScript* script = critter->GetScript()) script->LoadVariables(block);
  // A node that its script ended while being attached or loaded is never filed, yet the caller
  // still gets the pointer.
  if (critter->IsAlive()) File(*critter, dataSpawnCounter_);
  return critter;
}

void CritterManager::RegisterCritter(const std::string& name, Critter* critter) {
  // The first holder of a name keeps it: try_emplace leaves an existing entry alone, and the
  // newcomer is then not filed at all.
  if (registry_.try_emplace(ToLower(name), critter).second) orderedStale_ = true;
}

void CritterManager::UnregisterCritter(const std::string& name, const Critter* critter) {
  if (critter != nullptr && critter == hero_) hero_ = nullptr;
  const auto found = registry_.find(ToLower(name));
  // The pointer must match too, since the name may by now belong to a newer critter whose entry
  // has to stay.
  if (found != registry_.end() && found->second == critter) {
    registry_.erase(found);
    orderedStale_ = true;
  }
}

Critter* CritterManager::FindCritter(const std::string& name) const {
  const auto found = registry_.find(ToLower(name));
  // A killed critter can still be filed, but callers looking it up by name get null.
  if (found == registry_.end() || found->second->killDone) return nullptr;
  return found->second;
}

void CritterManager::CollectCrittersByPrefix(std::vector<Critter*>& list, std::string_view prefix,
                                             int32_t zone) const {
  const std::string lower = ToLower(prefix);
  for (const auto& [key, critter] : registry_) {
    // Appends to the list without clearing it, so several prefixes can be gathered into one;
    // CollectCrittersNear does clear.
    if (IsLive(*critter) && HasPrefix(*critter, lower) && InZone(*critter, zone)) list.push_back(critter);
  }
}

void CritterManager::CollectCrittersNear(const Vector3& point, float radius, std::vector<Critter*>& list) const {
  list.clear();
  for (Critter* critter : Ordered()) {
    if (!IsLive(*critter) || critter->TestFlags(TorvaSceneNode::kFlagHidden)) continue;
    const Vector3 at = critter->GetWorldPosition();
    const float dy = point.y - at.y;
    // The point may lie less than radius below the critter's position, or above it by less than
    // the larger of radius and its height. With radius 1 and height 2, dy must be between -1 and
    // 2, both ends excluded.
    if (!(-radius < dy && dy < std::max(radius, critter->GetHeight()))) continue;
    const float dx = point.x - at.x;
    const float dz = point.z - at.z;
    // Two circles seen from above: a critter of radius 0.5 and a search radius of 1 meet up to 1.5
    // apart, compared as squares (2.25).
    const float reach = critter->GetRadius() + radius;
    if (dx * dx + dz * dz <= reach * reach) list.push_back(critter);
  }
}

// The registry's critters as a flat list in key order, rebuilt only after the registry has
// changed. The reference is to a shared cache, so a loop over it must not change the registry and
// cause another call, which would refill the list under it.
const std::vector<Critter*>& CritterManager::Ordered() const {
  if (orderedStale_) {
    ordered_.clear();
    ordered_.reserve(registry_.size());
    for (const auto& [key, critter] : registry_) ordered_.push_back(critter);
    orderedStale_ = false;
  }
  return ordered_;
}

// Copies the matching entries with their keys, so that callers can run code that adds or erases
// registry entries without upsetting their loop. Critters spawned meanwhile are not visited.
std::vector<std::pair<std::string, Critter*>> CritterManager::Snapshot(std::string_view prefix, int32_t zone) const {
  const std::string lower = ToLower(prefix);
  std::vector<std::pair<std::string, Critter*>> entries;
  entries.reserve(registry_.size());
  for (const auto& [key, critter] : registry_) {
    if (IsLive(*critter) && HasPrefix(*critter, lower) && InZone(*critter, zone)) entries.emplace_back(key, critter);
  }
  return entries;
}

bool CritterManager::StillFiled(const std::pair<std::string, Critter*>& entry) const {
  const auto found = registry_.find(entry.first);
  // The order matters: the snapshot's pointer may be dangling, so it is only compared until the
  // registry proves it is still filed, and only then followed by IsLive.
  return found != registry_.end() && found->second == entry.second && IsLive(*entry.second);
}

void CritterManager::ForEachCritter(Callback callback, void* userData) {
  if (callback == nullptr) return;
  for (const auto& entry : Snapshot("", 0)) {
    if (StillFiled(entry)) callback(entry.second, userData);
  }
}

void CritterManager::BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  SendMessageByPrefix("", sender, number, argument);
}

void CritterManager::SendMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number,
                                         MessageArgument argument) {
  for (const auto& entry : Snapshot(prefix, 0)) {
    if (!StillFiled(entry)) continue;
    if (TorvaScript* script = entry.second->GetScript()) TorvaScript::Deliver(*script, sender, number, argument);
  }
}

void CritterManager::StartScriptsByPrefix(std::string_view prefix, int32_t zone) {
  for (const auto& entry : Snapshot(prefix, zone)) {
    if (!StillFiled(entry)) continue;
    if (TorvaScript* script = entry.second->GetScript()) {
      // Unpaused before it is activated, so the script does not start in a paused state.
      script->SetPaused(false);
      script->Activate();
    }
  }
}

void CritterManager::SetPausedByPrefix(std::string_view prefix, bool paused, int32_t zone) {
  for (const auto& entry : Snapshot(prefix, zone)) {
    // Entries are not rechecked here, so this relies on SetPaused removing no critters.
    if (TorvaScript* script = entry.second->GetScript()) script->SetPaused(paused);
  }
}

void CritterManager::DeleteCrittersByPrefixInZone(std::string_view prefix, int32_t zone) {
  const std::string lower = ToLower(prefix);
  std::vector<std::pair<std::string, Critter*>> doomed;
  for (const auto& [key, critter] : registry_) {
    // Tests IsAlive and not IsLive, so critters kept after death are deleted too; Snapshot would
    // leave them out.
    if (critter->IsAlive() && HasPrefix(*critter, lower) && InZone(*critter, zone)) doomed.emplace_back(key, critter);
  }
  for (const auto& entry : doomed) {
    const auto found = registry_.find(entry.first);
    // Destroying one critter may take others with it, so each is looked up again and its pointer
    // compared before use.
    if (found != registry_.end() && found->second == entry.second) entry.second->Destroy();
  }
}

void CritterManager::RemoveCritter(const std::string& name) {
  const auto found = registry_.find(ToLower(name));
  if (found == registry_.end()) return;
  Critter* critter = found->second;
  // Erased before Destroy, so the name is free at once and the critter's own unregistering finds
  // no entry of its own.
  registry_.erase(found);
  orderedStale_ = true;
  critter->Destroy();
}

void CritterManager::RemoveCrittersByPrefix(std::string_view prefix) {
  const std::string lower = ToLower(prefix);
  std::vector<Critter*> removed;
  // Erases first and destroys afterwards: a destructor that unregisters during this loop could
  // invalidate the iterator. Neither zone nor life is tested, so killed critters go as well.
  for (auto it = registry_.begin(); it != registry_.end();) {
    if (HasPrefix(*it->second, lower)) {
      removed.push_back(it->second);
      it = registry_.erase(it);
      orderedStale_ = true;
    } else {
      ++it;
    }
  }
  for (Critter* critter : removed) critter->Destroy();
}

void CritterManager::Clear() {
  std::map<std::string, Critter*, std::less<>> removed;
  // Emptying the registry by a swap lets the loop below run over a private map, which critters
  // unregistering themselves cannot alter.
  removed.swap(registry_);
  orderedStale_ = true;
  for (const auto& [key, critter] : removed) critter->Destroy();
  damage_.Clear();
  hero_ = nullptr;
  // Each zone numbers its repeated names from the start: the numbers decide the order its
  // critters are saved and searched in, which must not hang on what was played before it.
  ResetSpawnCounters();
}

void CritterManager::WriteObjectsSection(std::string& text) const {
  text += "[Objects]\n{\n";
  // Blocks come out in the text order of the keys, so "frog10" is written before "frog2". A
  // critter kept after death is still alive here and is saved as well.
  for (const auto& [key, critter] : registry_) {
    if (!critter->IsAlive() || !critter->savedInZoneState) continue;
    // Left out whole: a block cut short would spoil the rest of the section.
    if (!BlockWritable(*critter)) continue;
    text += "\t[";
    text += critter->GetBlockName();
    text += "]\n\t{\n";
    text += critter->SaveProperties();
    text += "\t}\n";
  }
  text += "}\n";
}
