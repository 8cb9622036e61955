// Each device's and service's way back to its power-on state. Private to pc/: only the
// machine's reset (pc/machine.h) calls these, in the reverse of the install order.
#pragma once

namespace pc {

void ResetSchedulerState();
void ResetMemoryState();
void ResetAdapterState();
void ResetFaultState();
void ResetCallLogState();
void ResetInterruptState();
void ResetPortState();
void ResetDpmiState();
void ResetLocalClockState();
void ResetInterruptControllerState();
void ResetKeyboardControllerState();
void ResetGamePortState();
void ResetMouseState();
void ResetVgaState();
void ResetVesaState();
void ResetVideoBiosState();
void ResetCdRomState();
void ResetDriveState();
void ResetDosFileState();
void ResetAudioMixState();
void ResetAudioOutState();
void ResetSoundKitState();
void ResetSoundKitTimerState();
void ResetPciState();
void ResetUvbeState();
void ResetHostMemoryState();
void ResetSglState();

}  // namespace pc
