#include "engine/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#if defined(_WIN32)
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace korva {
namespace {

// A report is written in a few large writes rather than many small ones.
constexpr std::size_t kBufferSize = std::size_t{1} << 16;
// Text at least this long that finds the buffer empty goes straight to the file: the report's
// writers hand over whole blocks of lines, and copying them would only touch the buffer's pages.
constexpr std::size_t kDirectSize = kBufferSize / 8;

#if defined(_WIN32)
// Windows has no advisory lock: the file is opened denying other writers, which has the same
// effect for two runs, and emptied by the open itself.
int open_locked(const std::filesystem::path& path, OutputOpenMode mode, bool& held_by_other) {
    std::error_code ec;
    held_by_other = false;
    if (mode == OutputOpenMode::create_only && std::filesystem::exists(path, ec)) {
        errno = EEXIST;
        return -1;
    }
    int fd = -1;
    const errno_t e = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                                _SH_DENYWR, _S_IREAD | _S_IWRITE);
    held_by_other = e == EACCES && std::filesystem::exists(path);
    if (e != 0) errno = e;
    return e == 0 ? fd : -1;
}
int write_some(int fd, const char* text, std::size_t count) {
    return _write(fd, text, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
}
int close_file(int fd) {
    return _close(fd);
}
#else
// The lock is taken before the file is emptied: a run refused the lock leaves the other run's
// file as it is. Only regular files are locked and emptied; a device (/dev/null) is written.
// A file that the open creates is empty already and is not truncated: ext4 writes back a file
// truncated to nothing when it is closed (its guard for files replaced by truncation), which
// doubled the cost of creating and writing an output and made batch workers wait for the disk.
int open_locked(const std::filesystem::path& path, OutputOpenMode mode, bool& held_by_other) {
    held_by_other = false;
    int fd = mode == OutputOpenMode::replace
                 ? -1
                 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool created = fd >= 0;
    if (!created &&
        (mode == OutputOpenMode::replace || (mode == OutputOpenMode::any && errno == EEXIST)))
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (created || (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            held_by_other = e == EWOULDBLOCK;
            ::close(fd);
            errno = e;
            return -1;
        }
        if (!created && ::ftruncate(fd, 0) != 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
    }
    return fd;
}
ssize_t write_some(int fd, const char* text, std::size_t count) {
    return ::write(fd, text, count);
}
int close_file(int fd) {
    return ::close(fd);
}
#endif

}  // namespace

std::string system_reason(int error_number) {
    if (error_number == 0) return "unknown reason";
    return std::generic_category().message(error_number);
}

OutputFile::OutputFile() : stream_(this) {}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    if (fd_ >= 0) close_file(fd_);
    fd_ = -1;
    setp(nullptr, nullptr);
}

std::optional<std::string> OutputFile::open(const std::filesystem::path& path,
                                            bool exists_already) {
    int error_number = 0;
    return open_file(path, exists_already ? OutputOpenMode::replace : OutputOpenMode::any,
                     error_number);
}

bool OutputFile::create(const std::filesystem::path& path, std::optional<std::string>& reason) {
    int error_number = 0;
    reason = open_file(path, OutputOpenMode::create_only, error_number);
    if (reason && error_number == EEXIST) reason.reset();
    return fd_ >= 0;
}

std::optional<std::string> OutputFile::open_file(const std::filesystem::path& path,
                                                 OutputOpenMode mode, int& error_number) {
    discard();
    error_ = 0;
    stream_.clear();
    bool held_by_other = false;
    errno = 0;
    fd_ = open_locked(path, mode, held_by_other);
    if (fd_ < 0) {
        error_number = errno;
        if (held_by_other) return std::string("another run is writing it");
        // A file already there is no failure for a create that is followed by a replace: the
        // text of the system's reason (looked up in the C library's message catalogue, code and
        // tables a run otherwise never reads) is not made for it.
        if (mode == OutputOpenMode::create_only && error_number == EEXIST) return std::string();
        return system_reason(error_number);
    }
    if (buffer_) setp(buffer_.get(), buffer_.get() + kBufferSize);
    return std::nullopt;
}

bool OutputFile::write_all(const char* text, std::size_t count) {
    while (count > 0 && error_ == 0) {
        const auto written = write_some(fd_, text, count);
        if (written < 0) {
            if (errno != EINTR) error_ = errno != 0 ? errno : EIO;
            continue;
        }
        if (written == 0) {
            error_ = EIO;
            continue;
        }
        text += written;
        count -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

bool OutputFile::flush_buffer() {
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    if (!buffer_) return fd_ >= 0 && error_ == 0;
    setp(buffer_.get(), buffer_.get() + kBufferSize);
    return fd_ >= 0 && write_all(buffer_.get(), count);
}

// The buffer is allocated when the first short text is to be kept in it, and then kept.
void OutputFile::use_buffer() {
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    setp(buffer_.get(), buffer_.get() + kBufferSize);
}

int OutputFile::overflow(int c) {
    if (!flush_buffer()) return traits_type::eof();
    if (!buffer_) use_buffer();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputFile::xsputn(const char* text, std::streamsize count) {
    if (error_ != 0 || fd_ < 0) return 0;
    auto left = static_cast<std::size_t>(count);
    // A block at least as large as the buffer goes straight to the file, after what is buffered,
    // without a copy; so does a shorter one that finds the buffer empty.
    const bool empty = pptr() == pbase();
    if (left >= kBufferSize || (empty && left >= kDirectSize)) {
        if (!flush_buffer() || !write_all(text, left)) return 0;
        return count;
    }
    if (!buffer_) use_buffer();
    while (left > 0) {
        const auto room = static_cast<std::size_t>(epptr() - pptr());
        if (room == 0) {
            if (!flush_buffer()) return count - static_cast<std::streamsize>(left);
            continue;
        }
        const std::size_t n = std::min(room, left);
        std::memcpy(pptr(), text, n);
        pbump(static_cast<int>(n));
        text += n;
        left -= n;
    }
    return count;
}

int OutputFile::sync() {
    return flush_buffer() ? 0 : -1;
}

std::optional<std::string> OutputFile::close() {
    if (fd_ < 0)
        return error_ != 0 ? std::optional<std::string>(system_reason(error_)) : std::nullopt;
    flush_buffer();
    errno = 0;
    if (close_file(fd_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    fd_ = -1;
    if (error_ != 0) return system_reason(error_);
    return std::nullopt;
}

}  // namespace korva
