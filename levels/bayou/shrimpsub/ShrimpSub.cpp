/*
 * Accepts contact from the crawdaddy before the base class is asked, matching its name in any
 * letter case. When a child is destroyed, the ShrimpSubMain scripts on the stack clear their
 * pointers to it before the base class handles the loss.
 */
#include "levels/bayou/shrimpsub/ShrimpSub.h"

#include "foundation/Strings.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(ShrimpSub);

ShrimpSub::ShrimpSub() = default;

ShrimpSub::~ShrimpSub() = default;

bool ShrimpSub::AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) {
  if (mover != nullptr && ToLower(mover->GetName()) == "crawdaddy") return true;
  return Critter::AcceptsContact(mover, motion);
}

void ShrimpSub::OnChildDestroyed(TorvaSceneNode* child) {
  for (TorvaScript* script : GetScriptStack()) {
    if (auto* main = dynamic_cast<ShrimpSubMain*>(script)) main->ForgetChild(child);
  }
  Critter::OnChildDestroyed(child);
}
