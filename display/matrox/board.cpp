#include "display/display_layer.h"

int32_t BoardActive = 0;

// No board is started yet, and closing a board that is not running does nothing.
void S_CloseBoard() {}
