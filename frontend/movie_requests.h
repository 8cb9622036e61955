// Movies asked for by number: at start-up, before and between levels.
#pragma once

#include <cstdint>

// 0 when the player skipped the movie with Esc, 1 in every other case.
int32_t PlayMovie(int32_t movie, int32_t doubled);
// PlayMovie with the board closed and the game arena given back for the movie's time.
int32_t PlayMovieFreeArena(int32_t movie, int32_t doubled);
