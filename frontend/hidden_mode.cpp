#include "frontend/hidden_mode.h"

// No sequence is watched yet.
void WatchCheatSequence() {}
