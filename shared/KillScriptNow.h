#pragma once

// Level scripts that only have to go away call this from their OnTimer or
// LoadVariables: the script is killed and nothing else happens.

class TorvaScript;

void KillScriptNow(TorvaScript* script);
