#include "engine/input_file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/output_file.hpp"
#include "model/read_limits.hpp"
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace korva {
namespace {

std::optional<std::string> open_stream(const std::filesystem::path& path, OpenedInput& input) {
    errno = 0;
    input.stream.open(path, std::ios::binary);
    if (input.stream.is_open()) return std::nullopt;
    return system_reason(errno);
}

#if !defined(_WIN32)
// Reads the `size` bytes the file had when it was looked at, up to its end if it shrank since. A
// read that fails keeps the lines read whole before it, as a stream's reader would have them.
std::optional<std::string> read_whole(const std::filesystem::path& path, std::size_t size,
                                      OpenedInput& input) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return system_reason(errno);
    input.text.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, input.text.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input.read_failed = n < 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    input.text.resize(got);
    if (input.read_failed) input.text.resize(input.text.rfind('\n') + 1);  // npos + 1 is 0
    input.whole = true;
    return std::nullopt;
}
#endif

}  // namespace

std::optional<std::string> open_input_file(const std::filesystem::path& path, OpenedInput& input) {
#if defined(_WIN32)
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return system_reason(EISDIR);
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        input.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                      static_cast<std::uint64_t>(info.st_ino)};
        if (S_ISDIR(info.st_mode)) return system_reason(EISDIR);
        const auto size = static_cast<std::size_t>(info.st_size);
        if (S_ISREG(info.st_mode) && size > kMaxInputFileSize) {
            return "larger than 256 MiB, the limit of an input file";
        }
        if (S_ISREG(info.st_mode) && size <= kWholeFileLimit) return read_whole(path, size, input);
    }
#endif
    return open_stream(path, input);
}

}  // namespace korva
