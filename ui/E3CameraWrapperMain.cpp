/*
 * Forwards the camera's animation callbacks as messages to the one script that asked for them.
 * HandleMessage keeps only the latest sender, and without a listener both callbacks do nothing.
 */
#include "ui/E3CameraWrapperMain.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(E3CameraWrapperMain);

void E3CameraWrapperMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageListen) listener_ = ScriptRef(sender);
}

void E3CameraWrapperMain::OnAnimationFinished() {
  if (TorvaScript* listener = listener_.Get()) TorvaScript::Deliver(*listener, this, kMessageClipDone, {});
}

void E3CameraWrapperMain::OnAnimationEvent(const std::string& name, float newValue, float /*oldValue*/,
                                           int32_t /*extra*/) {
  TorvaScript* listener = listener_.Get();
  if (listener == nullptr) return;
  // A new value of exactly 0 counts as off; the old value plays no part.
  TorvaScript::Deliver(*listener, this, newValue > 0.0f ? kMessageEventOn : kMessageEventOff, name.c_str());
}
