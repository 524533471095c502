// KORVA_API marks the functions the shared library (libkorva.so, korva.dll) exports beside IKORVA.
#pragma once

#if defined(_WIN32)
#if defined(KORVA_BUILDING_LIBRARY)
#define KORVA_API __declspec(dllexport)
#else
#define KORVA_API
#endif
#else
#define KORVA_API __attribute__((visibility("default")))
#endif
