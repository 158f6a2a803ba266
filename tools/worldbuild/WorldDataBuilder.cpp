// The ".world.tdf" entry of the data program.

#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/worldbuild/WorldBuilder.h"
#include "tools/worldbuild/WorldDescriptionReader.h"

namespace {

// The line of a value found by its section path: each name searched from the line of the one
// before it.
int LineOf(const std::string& text, const std::vector<std::string>& where) {
  int line = 1;
  for (const std::string& name : where) {
    const int found = FindKeyLine(text, name, line);
    if (found == 0) break;
    line = found;
  }
  return where.empty() ? 0 : line;
}

bool BuildWorld(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                DataBuildError& error) {
  WorldDescription world;
  std::vector<std::string> where;
  if (!ReadWorldDescription(description, world, &error.message, &where)) {
    error.line = LineOf(source.text, where);
    return false;
  }
  if (!world.configText.empty()) {
    error.line = FindKeyLine(source.text, "Config");
    error.message = "[Config] is not built here: the zone's configuration is the plain file <zone>.tdf";
    return false;
  }
  WorldFiles files;
  if (!WorldBuilder::BuildFiles(world, files, &error.message)) {
    error.line = 0;
    return false;
  }
  out = WorldBuilder::BuildWorldBundle(files).Build();
  return true;
}

}  // namespace

void RegisterWorldBuilders(DataBuilderRegistry& registry) {
  registry.Add({".world.tdf", "/world.hot", &BuildWorld});
}
