// The Matrox program: the machine under it, then the game until it quits.
#include "frontend/game_flow.h"
#include "host/host.h"

int main(int, char**) {
  host::Start("krel");
  RunGameFlow(StartGame());
}
