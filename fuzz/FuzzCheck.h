#pragma once
/// What the fuzz targets share: a check that stops the run on a broken promise, so that libFuzzer
/// (or the replay driver) reports the input that broke it. A check is for what the code promises,
/// never for what it refuses: a refused input is an ordinary outcome.
#include <cstdio>
#include <cstdlib>

#define RG_FUZZ_CHECK(condition, what)                                                                     \
  do {                                                                                                     \
    if (!(condition)) {                                                                                    \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                                        \
    }                                                                                                      \
  } while (0)
