/*
 * Answers whether wide-vector code may run, asking the processor once on the first call and
 * keeping the answer; builds for other architectures always say no.
 */
#include "base/cpu_features.h"

bool CpuHasAvx2() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
#else
  static const bool has = false;
#endif
  return has;
}

bool CpuHasAvx512() {
#if defined(__x86_64__)
  // One missing part makes the whole answer false.
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vbmi");
#else
  static const bool has = false;
#endif
  return has;
}
