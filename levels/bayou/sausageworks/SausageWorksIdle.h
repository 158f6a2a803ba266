#pragma once

// The one piece of state the machines of the sausage works share: true while no
// machine's sequence holds the camera and the hero. The grinder sets it true at every
// load of the zone; the belts, lines and the maker clear it for their sequences and
// set it again when they end. Main thread only.

extern bool SausageWorksIdle;
