// The hidden-mode detector.
#pragma once

// One step, once per game frame before the level-complete test.
void WatchCheatSequence();
