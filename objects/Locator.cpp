/*
 * Fills a locator record from a text block and gives it a script. Load drops the script reference,
 * so AttachScript must come after it.
 */
#include "objects/Locator.h"

#include "foundation/TextData.h"
#include "objects/LocatorMain.h"
#include "scene/ScriptManager.h"

void Locator::Load(const TextData& block) {
  script = ScriptRef();
  location = block.GetVector3("Location", location);
  rotation = block.GetVector4("Rotation", rotation);
  i = block.GetVector3("I", i);
  j = block.GetVector3("J", j);
  k = block.GetVector3("K", k);
  zone = block.GetInt("Zone", 0);
}

bool Locator::AttachScript(std::string_view className) {
  TorvaScript* made = ScriptManager::Instance().CreateScript(className, nullptr);
  if (made == nullptr) return false;
  script = ScriptRef(made);
  // Sent after the reference is stored, so a handler can already reach its script through the
  // record.
  made->HandleMessage(nullptr, LocatorMain::kMessageLocator, this);
  return true;
}
