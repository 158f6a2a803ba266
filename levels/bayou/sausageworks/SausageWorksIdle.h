#pragma once

// The sausage works' one shared piece of state: true while no machine sequence holds
// the camera and the hero. The grinder sets it true at every load of the zone; the
// belts, lines, grinder and maker lower it for their sequences and raise it at their
// end. Main thread only.

// Whether the works are idle.
bool IsSausageWorksIdle();
void SetSausageWorksIdle(bool idle);
// Back to the value a fresh load starts with (true); tests call it between cases.
void ResetSausageWorksIdle();
