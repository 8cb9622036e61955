#include "frontend/settings.h"

// The settings file is not written yet.
void WriteSettings() {}
