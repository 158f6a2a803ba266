#include "scene/RegionManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace {

// Whether a region's node name reads back the same from "\t[%s]\n": no
// bracket or brace, no comment opener, nothing the reader would trim.
bool CanSaveSectionName(const std::string& name) {
  if (name.find_first_of(std::string_view("]{}\0", 4)) != std::string::npos || name.find("//") != std::string::npos ||
      name.find("/*") != std::string::npos) {
    return false;
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  return name.empty() || (!blank(name.front()) && !blank(name.back()));
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string FoldRegionKey(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return folded;
}

// The new region takes over the old one's top script. It moves: a script on
// two stacks would be killed, and deleted, twice. The new region's script is
// asked once.
void TakeOverScript(RegionTrigger* region, RegionTrigger* old) {
  TorvaScript* script = old->GetScript();
  if (script == nullptr || !script->IsAlive()) return;
  TorvaScript* top = region->GetScript();
  if (top != nullptr && !top->AcceptScript(script->GetClassName())) {
    script->Kill();
    return;
  }
  old->ReleaseTopScript(script);
  // Its old link points into the other node's stack, which it has left.
  script->SetScriptBelow(top);
  script->SetNode(region);
  region->AttachAcceptedScript(script);
}

}  // namespace

RegionManager::~RegionManager() {
  for (auto& entry : regions_) {
    if (entry.second != nullptr) entry.second->manager_ = nullptr;
  }
}

template <class Visit>
void RegionManager::ForEachLiveRegion(Visit&& visit) {
  // Entries are never erased while a walk runs (Forget and Clear leave holes),
  // so the iterator stays valid whatever the handlers do.
  const SceneManager::HandlerScope handlers;
  ++walkDepth_;
  for (auto it = regions_.begin(); it != regions_.end(); ++it) {
    RegionTrigger* region = it->second;
    if (region != nullptr && region->IsAlive()) visit(it->first, *region);
  }
  if (--walkDepth_ == 0 && hasHoles_) RemoveHoles();
}

void RegionManager::RemoveHoles() {
  std::erase_if(regions_, [](const auto& entry) { return entry.second == nullptr; });
  hasHoles_ = false;
  MarkChanged();
}

void RegionManager::RefreshSlots() {
  slots_.clear();
  for (auto it = regions_.begin(); it != regions_.end(); ++it) {
    if (it->second != nullptr) slots_.push_back(Slot{it->second, it});
  }
  slotsAt_ = changes_;
}

void RegionManager::Forget(RegionTrigger* region) {
  region->manager_ = nullptr;
  MarkChanged();
  for (auto it = regions_.begin(); it != regions_.end(); ++it) {
    if (it->second != region) continue;
    if (walkDepth_ > 0) {
      it->second = nullptr;
      hasHoles_ = true;
    } else {
      regions_.erase(it);
    }
    return;
  }
}

void RegionManager::Load(const TextData& levelData) {
  const TextData* regions = levelData.FindSection("Regions", true);
  if (regions == nullptr) return;
  for (const auto& block : regions->GetChildren()) {
    CreateRegion(block->GetName(), block->GetString("instanceName", ""), block.get());
  }
}

RegionTrigger* RegionManager::CreateRegion(std::string_view name, std::string_view instanceName,
                                           const TextData* section) {
  const std::string nodeName(name);
  const std::string instance(instanceName);

  RegionTrigger* region = nullptr;
  NodeTypeRegistry& types = NodeTypeRegistry::Instance();
  for (const std::string& typeName : {instance + "region", nodeName + "region"}) {
    if (!types.IsRegistered(typeName)) continue;
    TorvaSceneNode* made = types.Create(typeName);
    region = dynamic_cast<RegionTrigger*>(made);
    // A type of that name that is no region cannot stand in for one.
    if (region == nullptr) delete made;
    break;
  }
  if (region == nullptr) region = new RegionTrigger();

  region->SetName(nodeName);
  if (section != nullptr) {
    region->Load(*section);
  } else {
    region->SetInstanceName(instance);
    SceneManager* scene = SceneServices::GetSceneManager();
    if (scene != nullptr && scene->GetRoot() != nullptr) scene->GetRoot()->AddChild(region);
    region->SetEnabled(false);
  }

  const int32_t zone = region->GetZoneId();
  const auto range = regions_.equal_range(instance);
  for (auto it = range.first; it != range.second; ++it) {
    RegionTrigger* old = it->second;
    if (old == nullptr || !old->IsAlive()) continue;
    if (old->GetName() == nodeName && old->GetZoneId() == zone) {
      TakeOverScript(region, old);
      break;
    }
  }

  if (region->GetScript() == nullptr) {
    ScriptManager& scripts = ScriptManager::Instance();
    std::string className = instance + "regionmain";
    if (!scripts.IsClassRegistered(className)) className = nodeName + "regionmain";
    region->AttachScriptByName(className);
    TorvaScript* script = region->GetScript();
    if (script != nullptr && section != nullptr) script->LoadVariables(*section);
  }
  if (TorvaScript* script = region->GetScript()) script->SetNode(region);

  regions_.emplace(instance, region);
  region->manager_ = this;
  MarkChanged();
  return region;
}

void RegionManager::Save(std::string& out) const {
  out += "[Regions]\n{\n";
  for (const auto& entry : regions_) {
    RegionTrigger* region = entry.second;
    if (region == nullptr || !region->IsAlive() || !CanSaveSectionName(region->GetName())) continue;
    std::string lines;
    if (!region->Save(lines)) continue;
    if (TorvaScript* script = region->GetScript()) lines += script->SaveVariables();
    out += "\t[";
    out += region->GetName();
    out += "]\n\t{\n";
    out += lines;
    out += "\t}\n";
  }
  out += "}\n";
}

void RegionManager::TestObject(TorvaSceneNode* node, const Vector3& previous, const Vector3& current,
                               bool forceOutside) {
  if (walkDepth_ == 0 && slotsAt_ != changes_) RefreshSlots();
  if (slotsAt_ != changes_) {
    // A handler's walk while the map is not as the slots were built.
    TestFrom(regions_.begin(), node, previous, current, forceOutside);
    return;
  }
  const SceneManager::HandlerScope handlers;
  ++walkDepth_;
  const uint64_t changesAtStart = changes_;
  // Copies: the loop need not read them again after each region's stores.
  const Vector3 from = previous;
  const Vector3 to = current;
  const Vector3 step = current - previous;
  // By index: a handler's own walk reads the slots but never rebuilds them.
  for (size_t i = 0; i < slots_.size(); ++i) {
    RegionTrigger* region = slots_[i].region;
    if (!region->IsAlive() || !region->MayCross(from, to, step)) continue;
    region->UpdateContents(node, previous, current, forceOutside);
    if (changes_ != changesAtStart) {
      // The handler added, forgot or cleared regions: go on over the map, which
      // sees them as the walk always has.
      TestFrom(std::next(slots_[i].entry), node, previous, current, forceOutside);
      break;
    }
  }
  if (--walkDepth_ == 0 && hasHoles_) RemoveHoles();
}

void RegionManager::TestFrom(RegionMap::iterator it, TorvaSceneNode* node, const Vector3& previous,
                             const Vector3& current, bool forceOutside) {
  // Entries are never erased while a walk runs, so `it` stays valid.
  const SceneManager::HandlerScope handlers;
  ++walkDepth_;
  for (; it != regions_.end(); ++it) {
    RegionTrigger* region = it->second;
    if (region != nullptr && region->IsAlive()) region->UpdateContents(node, previous, current, forceOutside);
  }
  if (--walkDepth_ == 0 && hasHoles_) RemoveHoles();
}

void RegionManager::Clear() {
  MarkChanged();
  for (auto& entry : regions_) {
    if (entry.second == nullptr) continue;
    entry.second->manager_ = nullptr;
    entry.second = nullptr;
  }
  if (walkDepth_ > 0) {
    hasHoles_ = !regions_.empty();
  } else {
    regions_.clear();
    hasHoles_ = false;
  }
}

void RegionManager::BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  ForEachLiveRegion([&](const std::string&, RegionTrigger& region) {
    TorvaScript* script = region.GetScript();
    if (script != nullptr && script->IsAlive()) TorvaScript::Deliver(*script, sender, number, argument);
  });
}

void RegionManager::BroadcastMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number,
                                             MessageArgument argument) {
  ForEachLiveRegion([&](const std::string& instanceName, RegionTrigger& region) {
    if (!StartsWithFolded(instanceName, prefix)) return;
    TorvaScript* script = region.GetScript();
    if (script != nullptr && script->IsAlive()) TorvaScript::Deliver(*script, sender, number, argument);
  });
}

RegionTrigger* RegionManager::FindRegion(std::string_view instanceName) const {
  const auto range = regions_.equal_range(instanceName);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second != nullptr && it->second->IsAlive()) return it->second;
  }
  return nullptr;
}

RegionTrigger* RegionManager::FindRegionIgnoringCase(std::string_view name) const {
  if (name.empty()) return nullptr;
  auto same = [name](std::string_view text) { return text.size() == name.size() && StartsWithFolded(text, name); };
  // Level scripts look names up by the score each frame or lap: a sorted list
  // of folded keys finds the instance name without a pass over the map.
  if (foldedAt_ != changes_) {
    folded_.clear();
    size_t order = 0;
    for (auto it = regions_.cbegin(); it != regions_.cend(); ++it, ++order) {
      if (it->second != nullptr) folded_.push_back(FoldedKey{FoldRegionKey(it->first), order, it});
    }
    std::sort(folded_.begin(), folded_.end(), [](const FoldedKey& a, const FoldedKey& b) {
      return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    foldedAt_ = changes_;
  }
  const std::string key = FoldRegionKey(name);
  auto at = std::lower_bound(folded_.begin(), folded_.end(), key,
                             [](const FoldedKey& a, const std::string& k) { return a.key < k; });
  for (; at != folded_.end() && at->key == key; ++at) {
    RegionTrigger* region = at->entry->second;
    if (region != nullptr && region->IsAlive()) return region;
  }
  for (const auto& entry : regions_) {
    if (entry.second != nullptr && entry.second->IsAlive() && same(entry.second->GetName())) return entry.second;
  }
  return nullptr;
}

size_t RegionManager::GetRegionCount() const {
  size_t count = 0;
  for (const auto& entry : regions_) {
    if (entry.second != nullptr) ++count;
  }
  return count;
}

bool StringEqualsCStr(const char* text, const std::string& string) {
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  return length == string.size() && std::memcmp(text, string.data(), length) == 0;
}

void RegisterRegionTriggerType() { NodeTypeRegistry::Instance().Register("RegionTrigger", &RegionTrigger::Create); }
