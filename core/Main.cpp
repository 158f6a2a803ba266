// Program entry. Until the engine core exists, the program starts the core services,
// reports them and exits.
#include <cstdio>

#include "foundation/CWorkQueue.h"
#include "foundation/CoreSystem.h"

int main() {
  CoreSystem::Startup();
  StartWorkQueue(4);

  const CoreSystem& core = CoreSystem::Instance();
  const CWorkQueue* queue = GetWorkQueue();
  std::printf("Torva core: clock %.0f ticks/s%s, %zu workers\n",
              core.HasTimeStampCounter() ? core.GetTicksPerSecond() : 1000.0,
              core.HasTimeStampCounter() ? "" : " (tick count)",
              queue != nullptr ? queue->GetWorkerCount() : std::size_t{0});

  ShutdownWorkQueue();
  return 0;
}
