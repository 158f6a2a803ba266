#pragma once

#include "platform/FileTestFolder.h"
#include "platform/ScopedEnv.h"

// What an OpenGL test runs under: SDL's offscreen video driver (no display needed), the
// dummy audio driver, and a shader cache of the test's own.
struct OffscreenGl {
  FileTestFolder shaderCache;
  ScopedEnv videoDriver{"SDL_VIDEODRIVER", "offscreen"};
  ScopedEnv audioDriver{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv mesaCache{"MESA_SHADER_CACHE_DIR", shaderCache.Path().c_str()};
};
