// The Matrox program: the machine under it, then the game until it quits.
#include "frontend/game_flow.h"
#include "host/host.h"
#include "platform/game_system.h"

int main(int, char**) {
  host::Start("krel");
  // A signal or a closed window ends the game as its own quit does.
  host::SetQuitRoutine([] {
    if (!ProgramEnding) FatalExit("");
  });
  RunGameFlow(StartGame());
}
