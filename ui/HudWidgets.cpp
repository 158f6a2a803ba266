/*
 * Holds the one map from widget names to their classes, which registrars fill and lookups point
 * into.
 */
#include "ui/HudWidgets.h"

#include <map>
#include <string>

namespace {

// The transparent comparison lets find take a string_view without building a string.
std::map<std::string, HudWidgetClass, std::less<>>& Registry() {
  static std::map<std::string, HudWidgetClass, std::less<>> registry;
  return registry;
}

}  // namespace

const HudWidgetClass* FindHudWidgetClass(std::string_view name) {
  const auto& registry = Registry();
  const auto found = registry.find(name);
  return found != registry.end() ? &found->second : nullptr;
}

void RegisterHudWidgetClass(std::string_view name, const HudWidgetClass& widgetClass) {
  Registry()[std::string(name)] = widgetClass;
}
