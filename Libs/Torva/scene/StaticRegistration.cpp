/*
 * Each registrar constructor passes its arguments on to a registry singleton and stores nothing
 * itself, so a registrar object matters only for the side effect of being constructed.
 */
#include "scene/StaticRegistration.h"

ScriptClassRegistrar::ScriptClassRegistrar(std::string_view className, ScriptFactory factory) {
  ScriptManager::Instance().RegisterClass(className, factory);
}

ScriptClassRegistrar::ScriptClassRegistrar(const std::vector<std::string>& classNames, ScriptFactory factory) {
  ScriptManager& manager = ScriptManager::Instance();
  for (const std::string& name : classNames) {
    manager.RegisterClass(name, factory);
  }
}

NodeTypeRegistrar::NodeTypeRegistrar(std::string_view typeName, NodeTypeRegistry::Factory factory) {
  NodeTypeRegistry::Instance().Register(typeName, factory);
}
