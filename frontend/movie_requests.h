// Movies asked for by number: at start-up, before and between levels.
#pragma once

#include <cstdint>

constexpr int32_t kMovieCount = 11;
// File names relative to the data drive's root, by movie number.
extern const char* const MovieFileTable[kMovieCount];

// 0 when the player skipped the movie with Esc, 1 in every other case (played to the end, or
// could not be played: a missing or damaged file, a movie number without a file, a set-up
// that failed).
int32_t PlayMovie(int32_t movie, int32_t doubled);
// PlayMovie with the board closed and the game arena given back for the movie's time.
int32_t PlayMovieFreeArena(int32_t movie, int32_t doubled);
