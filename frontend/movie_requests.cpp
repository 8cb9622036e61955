#include "frontend/movie_requests.h"

// Movies are not played yet: each one counts as one that could not be set up.
int32_t PlayMovie(int32_t, int32_t) {
  return 1;
}

int32_t PlayMovieFreeArena(int32_t movie, int32_t doubled) {
  return PlayMovie(movie, doubled);
}
