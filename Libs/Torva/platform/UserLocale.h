#pragma once

#include <string>

namespace platform {

// The user's locale name for messages, as the environment gives it
// ("de_AT.UTF-8"): LC_ALL, else LC_MESSAGES, else LANG; empty when none is set.
std::string GetUserLocaleName();

}  // namespace platform
