#pragma once

// SIGINT and SIGTERM ask the run to end the way closing the window does, so the program
// stops between frames and prints its summary on screen and headless alike.

namespace platform {

// Installs the handlers and unblocks both signals (a launcher may hand down a mask that
// blocks them; one already pending is then taken at once). Call it first in main, before
// any thread or SDL starts: SDL leaves handlers it finds in place.
void InstallStopSignals();

// True once either signal has come.
bool IsStopSignalled();

// Call before SDL's video starts. SDL would otherwise put handlers of its own on both signals
// where none are installed (test programs, tools) and turn them into a window quit, which
// ends every later run in that process: there the signals keep their default and end it.
void KeepStopSignalsFromSdl();

}  // namespace platform
