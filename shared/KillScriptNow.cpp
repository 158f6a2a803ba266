/*
 * Forwards to the script's own Kill, doing nothing for null.
 */
#include "shared/KillScriptNow.h"

#include "scene/TorvaScript.h"

void KillScriptNow(TorvaScript* script) {
  if (script != nullptr) script->Kill();
}
