// The PowerVR programs: the machine under them, the checks of the host, the board, the
// switches, free memory and the VESA driver, then the game until it quits. KREL_PCX_BOARD
// names the board generation the program is built for (1 or 2).
#include <new>

#include "display/powervr/startup.h"
#include "frontend/game_flow.h"
#include "host/host.h"
#include "pc/machine.h"
#include "platform/game_system.h"

#if !defined(KREL_PCX_BOARD) || (KREL_PCX_BOARD != 1 && KREL_PCX_BOARD != 2)
#error "KREL_PCX_BOARD must be 1 or 2"
#endif

int main(int argc, char** argv) {
  // Memory that runs out where the game has no word of its own for it ends the run with one.
  try {
    host::Start(KREL_PCX_BOARD == 1 ? "krelpcx1" : "krelpcx2");
    // A signal or a closed window ends the game as its own quit does.
    host::SetQuitRoutine([] {
      if (!ProgramEnding) FatalExit("");
    });
    const PowerVrCheckResult checks = RunPowerVrChecks(PowerVrBoard{KREL_PCX_BOARD}, argc, argv);
    if (checks.fatalMessage != nullptr) FatalExit(checks.fatalMessage);
    if (checks.exitCode >= 0) pc::EndProgram(checks.exitCode);
    RunGameFlow(StartGame());
  } catch (const std::bad_alloc&) {
    host::EndForWantOfMemory();
  }
}
