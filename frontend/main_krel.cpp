// The Matrox program: the machine under it, then the game until it quits.
#include <new>

#include "frontend/game_flow.h"
#include "host/host.h"
#include "platform/game_system.h"

int main(int, char**) {
  // Memory that runs out where the game has no word of its own for it ends the run with one.
  try {
    host::Start("krel");
    // A signal or a closed window ends the game as its own quit does.
    host::SetQuitRoutine([] {
      if (!ProgramEnding) FatalExit("");
    });
    RunGameFlow(StartGame());
  } catch (const std::bad_alloc&) {
    host::EndForWantOfMemory();
  }
}
