#pragma once

// The HUD's widget classes by registry name. Each widget class registers itself from
// its own file, at namespace scope:
//   TORVA_REGISTER_HUD_WIDGET("health", HealthUI);
//   TORVA_REGISTER_HUD_WIDGET_OPENER("pause", PauseUI, OpenPause);  // OpenPause(UINode&)
// The HUD creates the registered ones in its fixed order (HUDUI::kWidgetNames); a
// name nobody registered is left out. The registry is built on first use, so the
// order of static initialisation does not matter.

#include <string_view>

class UINode;

// What the opening pause does to a widget it shows; without one the widget's hidden
// flag is cleared.
using HudWidgetOpener = void (*)(UINode& widget);

struct HudWidgetClass {
  UINode* (*make)() = nullptr;
  HudWidgetOpener open = nullptr;
};

// Null for a name nobody registered.
const HudWidgetClass* FindHudWidgetClass(std::string_view name);
// A second registration of a name replaces the first.
void RegisterHudWidgetClass(std::string_view name, const HudWidgetClass& widgetClass);

template <class T>
UINode* MakeHudWidget() {
  return new T();
}

class HudWidgetRegistrar {
 public:
  HudWidgetRegistrar(std::string_view name, UINode* (*make)(), HudWidgetOpener open = nullptr) {
    RegisterHudWidgetClass(name, HudWidgetClass{make, open});
  }
};

#define TORVA_HUD_WIDGET_CAT2(a, b) a##b
#define TORVA_HUD_WIDGET_CAT(a, b) TORVA_HUD_WIDGET_CAT2(a, b)
#define TORVA_REGISTER_HUD_WIDGET(name, Class)                                                    \
  static const HudWidgetRegistrar TORVA_HUD_WIDGET_CAT(g_hudWidgetRegistrar_, __COUNTER__)(name, \
                                                                                         &MakeHudWidget<Class>)
#define TORVA_REGISTER_HUD_WIDGET_OPENER(name, Class, opener)                                     \
  static const HudWidgetRegistrar TORVA_HUD_WIDGET_CAT(g_hudWidgetRegistrar_, __COUNTER__)(name, \
                                                                                         &MakeHudWidget<Class>, opener)
