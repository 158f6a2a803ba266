#include "platform/UserLocale.h"

#include <cstdlib>

namespace platform {

std::string GetUserLocaleName() {
  // An empty variable counts as unset, as the C library treats it.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace platform
