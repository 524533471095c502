/* The C entry point of the korva engine.
 *
 * IKORVA performs one analysis run of the job described by the file names.dat in the process's
 * current working directory. names.dat holds eight lines:
 *   1  version label shown in the report banner (12 characters)
 *   2  first header line of the report
 *   3  second header line of the report
 *   4  an integer (not used)
 *   5  path of the input data file
 *   6  path of the output report (created or replaced)
 *   7  path of the plot data file (created or replaced)
 *   8  path of the CPT data file (blank: no cone data)
 * Relative paths resolve against the working directory. When one of the four path lines is
 * missing, the engine asks for the input, report and plot names on the standard input.
 *
 * The two arguments are the handshake values of the build (CMake cache variables
 * KORVA_HANDSHAKE_1 and KORVA_HANDSHAKE_2, default 1357 and 2468). The first is tested first.
 *
 * Returns the run status:
 *   0  the run went through; the report and the plot data file are complete
 *   1  the run stopped on its input (the message ends the report and goes to the standard
 *      output), or the second handshake value was wrong (nothing touched)
 *   2  the first handshake value was wrong (nothing touched)
 *
 * Runs through IKORVA use the process's working directory, so two of them must not overlap in
 * one process; the C++ interface (korva/korva.hpp) runs jobs side by side without it.
 * No C++ exception crosses this function.
 */
#ifndef KORVA_KORVA_H
#define KORVA_KORVA_H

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

KORVA_EXPORT int32_t IKORVA(int32_t handshake_1, int32_t handshake_2);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_KORVA_H */
