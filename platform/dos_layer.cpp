#include "platform/dos_layer.h"

ScreenInfo ScreenRecord;
int32_t DosLayerFlags = 0;

namespace {
ScreenInfo* record_in_use = nullptr;
}

// Only the record and the flags are taken so far; the devices under the layer start later.
void S_InitDosLayer(ScreenInfo* record, int32_t flags) {
  record_in_use = record;
  DosLayerFlags = flags;
  record_in_use->back_buffer = nullptr;
}

// Nothing is started yet, so nothing needs stopping.
void S_ShutdownDosLayer() {}
