// The display entry points the shared game code calls; each program links its own layer.
#pragma once

void S_CloseBoard();
