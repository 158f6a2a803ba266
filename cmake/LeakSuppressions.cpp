// Leak reports that LeakSanitizer should not raise in our programs and tests: blocks that
// system libraries keep for the life of the process (SDL's D-Bus and video-driver
// probing), not ours to free; and what the link check's scene-less creation leaves.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libSDL2\n"
         // The link check makes every script class on a bare node with no scene: the nodes
         // that cutscenes, the front end and some creatures make for the scene have no owner.
         "leak:ProductionLink_EveryRegisteredScriptClassIsCreatableInAnyCaseForItsNode_Test\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
