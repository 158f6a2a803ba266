#pragma once

// The per-user folders where options and saves live.

#include <string>

namespace platform {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. Empty when
// there is no home folder either. No trailing '/'.
std::string GetLocalAppDataFolder();

// The folder `name` inside the local application-data folder, or empty.
std::string GetUserDataFolder(const std::string& name);

}  // namespace platform
