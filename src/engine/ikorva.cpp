/*
 * IKORVA runs the engine from the C interface on the process's standard console and its current
 * directory, passing both handshake values to run_with_handshake and returning its status.
 */
#include "engine/ikorva.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "korva/run_context.hpp"

extern "C" KORVA_EXPORT int32_t IKORVA(int32_t handshake_1, int32_t handshake_2) {
    std::error_code ec;
    korva::RunContext ctx;
    // The error_code overload of current_path does not throw; if it fails, the run falls back to
    // the relative directory ".".
    ctx.working_directory = std::filesystem::current_path(ec);
    if (ec) ctx.working_directory = ".";
    ctx.console_in = &std::cin;
    ctx.console_out = &std::cout;
    ctx.clock = korva::local_clock;
    return korva::run_with_handshake(handshake_1, handshake_2, ctx);
}
