/*
 * Reads a whole file into a string while enforcing a total size limit and a per-line length limit,
 * turning each failure into an InputError that names the file and, where it applies, the line. On
 * POSIX the file is read with raw system calls: a regular file's size is checked first, and bytes
 * are scanned for line ends as they arrive so that an over-long line stops the read early. On
 * Windows an ifstream reads the file in one go and the limits are checked afterwards with
 * first_long_line. The output string is left empty whenever an error is returned.
 */
#include "input/read_text_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace korva {
namespace {

// A zero errno gives the fixed text "unknown reason" rather than the category's message for 0.
std::string reason_text(int error_number) {
    return error_number == 0 ? "unknown reason" : std::generic_category().message(error_number);
}

InputError file_error(std::string_view file_name, std::string_view what) {
    return InputError{std::string(file_name) + ": " + std::string(what)};
}

// Messages with a line take the form name:line: what, e.g. "a.inp:7: cannot read the file".
InputError line_error(std::string_view file_name, std::size_t line, std::string_view what) {
    return InputError{std::string(file_name) + ":" + std::to_string(line) + ": " +
                      std::string(what)};
}

#if defined(_WIN32)
std::size_t line_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
#endif

const char* const kTooLarge = "expected a file of at most 256 MiB, found a larger one";

}  // namespace

std::size_t first_long_line(std::string_view text) {
    std::size_t line = 1;
    // Each pass looks at no more than kMaxLineLength + 1 bytes, so a long text without newlines
    // costs one bounded memchr per line rather than a scan to its end.
    while (!text.empty()) {
        // A "\r" before the line end counts, as the line readers of a stream count it.
        const std::size_t look = std::min(text.size(), kMaxLineLength + 1);
        const void* end = std::memchr(text.data(), '\n', look);
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data())
                           : look;
        // A line of exactly kMaxLineLength bytes passes. When no newline lies in the window,
        // length is the window size, which exceeds the limit only if more than kMaxLineLength
        // bytes remained.
        if (length > kMaxLineLength) return line;
        // A last line that fits and has no newline ends the scan with 0.
        if (end == nullptr) break;
        text.remove_prefix(length + 1);
        ++line;
    }
    return 0;
}

std::optional<InputError> read_text_file(const std::filesystem::path& path,
                                         std::string_view file_name, std::string& text) {
    // Cleared first, so every early error return leaves it empty.
    text.clear();
#if !defined(_WIN32)
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return file_error(file_name, "cannot open the file: " + reason_text(errno));
    struct stat info {};
    // fstat works on the opened descriptor, so the checks below describe the file that is then
    // read. Its errno is saved before close can change it.
    if (::fstat(fd, &info) != 0) {
        const int e = errno;
        ::close(fd);
        return file_error(file_name, "cannot open the file: " + reason_text(e));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return file_error(file_name, "expected a file, found a directory");
    }
    const bool regular = S_ISREG(info.st_mode);
    // Only a regular file has a meaningful st_size. Pipes and devices skip this check and are
    // limited while reading.
    if (regular && static_cast<std::uintmax_t>(info.st_size) > kMaxInputFileSize) {
        ::close(fd);
        return file_error(file_name, kTooLarge);
    }
    // A regular file is read in one piece of its size; anything else in blocks, up to one byte
    // past the limit so that a larger stream is known as such. Lines are measured as the bytes
    // come, so that a stream without line ends (/dev/zero) stops after its first MiB.
    std::size_t capacity =
        regular ? static_cast<std::size_t>(info.st_size) + 1 : std::size_t{1} << 16;
    // A regular file gets one spare byte beyond its size. The read that returns 0 then ends the
    // loop without a resize, and a file that grew since fstat fills that byte and goes through the
    // growth path, where the limit still applies.
    text.resize(capacity);
    std::size_t got = 0;
    std::size_t line_start = 0;  // of the line being read
    std::size_t line = 1;
    int read_error = 0;
    bool long_line = false;
    for (;;) {
        if (got == text.size()) {
            // The buffer doubles but never past kMaxInputFileSize + 1, e.g. a pipe goes 64 KiB,
            // 128 KiB, and so on. Once a full buffer is over the limit the loop stops and the
            // check after it reports the file as too large.
            if (text.size() > kMaxInputFileSize) break;
            text.resize(std::min(text.size() * 2, kMaxInputFileSize + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            read_error = errno;
            break;
        }
        if (n == 0) break;
        const std::size_t end = got + static_cast<std::size_t>(n);
        // Only the newly read bytes are scanned. line_start and line carry over between reads, so
        // a line split across two reads is measured whole.
        for (std::size_t at = got; at < end;) {
            const void* found = std::memchr(text.data() + at, '\n', end - at);
            if (found == nullptr) break;
            const auto newline =
                static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            // Stops at the first newline that ends an over-long line. line_start stays at that
            // line's start, so the check below sees it and line names it.
            if (newline - line_start > kMaxLineLength) break;
            line_start = newline + 1;
            ++line;
            at = line_start;
        }
        got = end;
        // The line being read (a "\r" before its line end counted) is already too long.
        long_line = got - line_start > kMaxLineLength;
        if (long_line) break;
    }
    ::close(fd);
    text.resize(got);
    // The errors are checked in this order, and each one clears the partial text before returning.
    if (long_line) {
        text.clear();
        return line_error(file_name, line, "expected a line of at most 1 MiB, found a longer one");
    }
    if (got > kMaxInputFileSize) {
        text.clear();
        return file_error(file_name, kTooLarge);
    }
    if (read_error != 0) {
        text.clear();
        return line_error(file_name, line, "cannot read the file: " + reason_text(read_error));
    }
    return std::nullopt;
#else
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return file_error(file_name, "expected a file, found a directory");
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be found (ec set) is not an error here, because the read below still caps
    // the text.
    if (!ec && size > kMaxInputFileSize) return file_error(file_name, kTooLarge);
    std::ifstream in(path, std::ios::binary);
    if (!in) return file_error(file_name, "cannot open the file: " + reason_text(errno));
    // Asks for one byte more than the limit, so a gcount above the limit marks the file as too
    // large even when its size was unknown.
    text.resize(kMaxInputFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The line reported is one past the newlines read, i.e. the line where reading stopped.
    if (in.bad()) return line_error(file_name, line_count(text) + 1, "cannot read the file");
    if (text.size() > kMaxInputFileSize) return file_error(file_name, kTooLarge);
    if (const std::size_t line = first_long_line(text)) {
        return line_error(file_name, line, "expected a line of at most 1 MiB, found a longer one");
    }
    return std::nullopt;
#endif
}

}  // namespace korva
