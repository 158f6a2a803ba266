/*
 * Finds the hero, critters and clips by a fresh lookup at each call and keeps nothing in between.
 * SendToNamed goes through TopScriptOf, which goes through FindNamedCritter, so a lookup that
 * fails at the bottom comes out as null or false at the top.
 */
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaScript.h"

namespace insidevexmobot {

Taddo* Hero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

Critter* FindNamedCritter(const std::string& name) {
  // An unset name, such as that of a lift with no target, stops here without a search.
  if (name.empty()) return nullptr;
  return GetCritterManagerInterface().FindCritter(name);
}

TorvaScript* TopScriptOf(const std::string& name) {
  Critter* critter = FindNamedCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

bool SendToNamed(const std::string& name, TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaScript* script = TopScriptOf(name);
  if (script == nullptr) return false;
  TorvaScript::Deliver(*script, sender, number, argument);
  return true;
}

bool PlayClip(TorvaSceneNode* node, const std::string& clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr) return false;
  // The clip is looked up before the model is touched, so an unknown name leaves the running
  // animation alone.
  AssetHandle<AnimationClip> handle = FindHeroClip(clip);
  if (!handle) return false;
  model->SetAnimation(handle, loop, false);
  return true;
}

std::string SenderNodeName(const TorvaScript* sender) {
  return sender != nullptr && sender->GetNode() != nullptr ? sender->GetNode()->GetName() : std::string();
}

}  // namespace insidevexmobot
