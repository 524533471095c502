// The library's one exported entry point.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#if defined(KORVA_BUILDING_LIBRARY)
#define KORVA_EXPORT __declspec(dllexport)
#else
#define KORVA_EXPORT __declspec(dllimport)
#endif
#else
#define KORVA_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One analysis run in the process's working directory, driven by its names.dat. The two
// arguments must equal the handshake values of the build (korva_config.h); returns the RunStatus:
// 0 completed, 1 stopped by the input checks or wrong second value, 2 wrong first value.
KORVA_EXPORT int32_t IKORVA(int32_t handshake_1, int32_t handshake_2);

#ifdef __cplusplus
}
#endif
