// Compiled and linked with the flags of the installed korva.pc: the C entry point answers a
// wrong first handshake value with status 2 without touching a file.
#include <korva/korva.h>

#include <cstdio>

int main() {
    const int32_t status = IKORVA(-1, -1);
    std::printf("IKORVA status %d\n", static_cast<int>(status));
    return status == 2 ? 0 : 1;
}
