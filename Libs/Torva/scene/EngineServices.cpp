/*
 * Hands out one factory program-wide: the installed one, or a default built on first use.
 */
#include "scene/EngineServices.h"

namespace {

EngineServices* g_installed = nullptr;

}  // namespace

EngineServices& EngineServices::Get() {
  static EngineServices defaults;
  return g_installed != nullptr ? *g_installed : defaults;
}

void EngineServices::Install(EngineServices* services) { g_installed = services; }
