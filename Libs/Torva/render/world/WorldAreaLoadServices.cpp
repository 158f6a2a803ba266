#include "render/world/WorldAreaLoadServices.h"

#include "foundation/TextData.h"
#include "render/world/WorldLoader.h"

std::unique_ptr<TextData> WorldAreaLoadServices::LoadWorld(std::string_view areaName, SmartRef<BundleWrapper> data,
                                                           SmartRef<BundleWrapper> geometry) {
  return ::LoadWorld(areaName, std::move(data), std::move(geometry));
}
