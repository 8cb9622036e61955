#include "tests/platform/machine_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "pc/call_log.h"
#include "pc/dpmi.h"
#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "platform/game_system.h"

namespace {

// Wraps a vector's handler so every call lands in the call log with its registers.
void Trace(uint8_t vector) {
  pc::InterruptHandler inner = pc::GetInterruptHandler(vector);
  pc::SetInterruptHandler(vector, [vector, inner](pc::Regs& r, pc::SRegs& s, bool realMode) {
    char text[64];
    std::snprintf(text, sizeof text, "int%02x %04x bx=%04x cx=%04x dx=%04x", vector, r.eax & 0xFFFF,
                  r.ebx & 0xFFFF, r.ecx & 0xFFFF, r.edx & 0xFFFF);
    pc::NoteCall(text);
    if (inner) inner(r, s, realMode);
  });
}

}  // namespace

void ResetPlatformLayerState() {
  ScreenRecord = ScreenInfo{};
  ScreenRecordInUse = &ScreenRecord;
  DosLayerFlags = 0;
  TickCounter = 0;
  LastSeenTick = 0;
  LastFileSize = 0;
  RealModeBuffer = 0;
  for (VesaModeRow& row : VesaModeTable) row.available = 0;
  SoundEnabled = 0;
}

void MachineTest::SetUp() {
  ResetPlatformLayerState();
  pc::InstallMachine();
  for (uint8_t v : {0x1A, 0x21, 0x31}) Trace(v);
  pc::SetCurrentDirectoryFolder(dir_.path());
  pc::SetCallLogging(true);
}

void MachineTest::TearDown() {
  pc::SetCallLogging(false);
  // What the test started goes as it goes when a program ends (sound, CD, hooks, the tick,
  // the layer's DOS blocks), so the next test in this process starts its layers afresh.
  pc::ClearFaults();
  S_ShutdownDosLayer();
  // Blocks a test took and kept go back through the layer, which forgets their slots.
  for (uint16_t segment : pc::DpmiDosBlockSegments()) S_FreeDosMemory(segment * 16u);
}

std::vector<std::string> MachineTest::LogOf(std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& call : pc::CallLog()) {
    for (const char* p : prefixes) {
      if (call.rfind(p, 0) == 0) {
        out.push_back(call);
        break;
      }
    }
  }
  return out;
}

TestScreen::~TestScreen() {
  std::free(back_buffer);
}
