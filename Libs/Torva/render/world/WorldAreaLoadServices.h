#pragma once

// The area load's services with the world loader filled in.

#include "scene/AreaLoadServices.h"

class WorldAreaLoadServices : public AreaLoadServices {
 public:
  std::unique_ptr<TextData> LoadWorld(std::string_view areaName, SmartRef<BundleWrapper> data,
                                      SmartRef<BundleWrapper> geometry) override;
};
