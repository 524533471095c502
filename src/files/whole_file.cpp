/*
 * Writes a file so that the target is replaced only by a complete copy. open creates a hidden
 * temporary beside the target by exclusive creation, stream() hands out a buffered ostream over
 * it, finish flushes and closes it, and publish renames it over the target; commit does both
 * steps. Failure, reopening, move-assignment or destruction before publish all call abandon, which
 * closes the descriptor and deletes the temporary. Write errors are held in the Stream and
 * reported by finish. WholeFileSet opens several such files and publishes them in turn under an
 * advisory lock on their folder.
 */
#include "files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <random>
#include <streambuf>
#include <system_error>
#include <utility>
#if defined(_WIN32)
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace korva::files {

namespace fs = std::filesystem;

namespace {

// Written in blocks of this size: the writers hand over lines, the system gets few calls.
constexpr std::size_t kBlock = std::size_t{1} << 16;
// Temporary names tried before giving up (each a fresh random suffix).
constexpr int kNameTries = 16;

#if defined(_WIN32)
int open_new(const fs::path& path) {
    int fd = -1;
    // _O_EXCL fails on an existing name, which lets open retry with a new suffix; _SH_DENYWR keeps
    // other writers out while the file is open.
    const errno_t e = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                _SH_DENYWR, _S_IREAD | _S_IWRITE);
    // Copies the error into errno so that callers read it the same way on both platforms.
    if (e != 0) errno = e;
    return e == 0 ? fd : -1;
}
long long write_some(int fd, const char* text, std::size_t count) {
    // _write takes an unsigned count, so one call writes at most 2^30 bytes, and drain loops over
    // the rest.
    return _write(fd, text, static_cast<unsigned>(count < (1u << 30) ? count : (1u << 30)));
}
int close_fd(int fd) {
    return _close(fd);
}
#else
// Created with mode 0666 under the process's umask, as an ordinary new file would be.
int open_new(const fs::path& path) {
    // With O_EXCL the call fails with EEXIST on a taken name and never opens an existing file;
    // O_CLOEXEC keeps the descriptor out of child processes.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long write_some(int fd, const char* text, std::size_t count) {
    return ::write(fd, text, count);
}
int close_fd(int fd) {
    return ::close(fd);
}
#endif

// Names the kind of a non-regular target for the message of refuse_target; any type without a case
// reads "not a plain file".
std::string kind_of(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::symlink:
            return "a symbolic link";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a plain file";
    }
}

// A hidden name beside the target: ".<name>.<random>.tmp".
fs::path temporary_name(const fs::path& target, std::mt19937_64& random) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string suffix(12, '0');
    // Each character takes the low four bits of a fresh draw, giving 12 hex digits, so
    // out/report.html might get out/.report.html.3fa09c1b2e7d.tmp.
    for (char& c : suffix) c = kHex[random() & 15u];
    return target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
}

}  // namespace

// A buffer over a file descriptor that keeps the first failed write's error number.
struct WholeFile::Stream : std::streambuf {
    // Members are built in declaration order, so out is bound to this only after buffer exists;
    // the body then makes the whole buffer the put area.
    explicit Stream(int descriptor) : fd(descriptor), buffer(kBlock), out(this) {
        setp(buffer.data(), buffer.data() + buffer.size());
    }
    int overflow(int c) override {
        // A full buffer is written out first; c then goes into the buffer that drain has just
        // emptied.
        if (!drain()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }
    // Writes the buffered bytes, looping over partial writes and retrying calls cut by a signal; a
    // write that returns 0 counts as ENOSPC. The buffer is reset even on failure, so after the
    // first error further output is dropped and error keeps that first number.
    bool drain() {
        const char* at = pbase();
        while (error == 0 && at < pptr()) {
            const long long n = write_some(fd, at, static_cast<std::size_t>(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error = n < 0 ? errno : ENOSPC;
            else
                at += n;
        }
        setp(buffer.data(), buffer.data() + buffer.size());
        return error == 0;
    }
    int fd;
    int error = 0;
    std::vector<char> buffer;
    std::ostream out;
};

std::string reason_of(int error_number) {
    // 0 means the failing call left no error number.
    if (error_number == 0) return "unknown reason";
    return std::generic_category().message(error_number);
}

std::optional<std::string> refuse_target(const fs::path& target) {
    std::error_code ec;
    // symlink_status looks at the name itself, so a symbolic link at the target is refused rather
    // than followed.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return target.string() + ": " + ec.message();
    }
    // A missing target, which will be created, and a regular file are both accepted; any error
    // other than not-found was already returned.
    if (!fs::exists(status) || fs::is_regular_file(status)) return std::nullopt;
    return target.string() + ": not a regular file (" + kind_of(status.type()) +
           "); name a file to write";
}

WholeFile::~WholeFile() {
    // An unfinished or unpublished file is discarded, which leaves the target untouched.
    abandon();
}

// The moved-from object is left with no temporary and no stream, so its destructor deletes nothing
// that now belongs here.
WholeFile::WholeFile(WholeFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      stream_(std::exchange(other.stream_, nullptr)),
      finished_(other.finished_) {}

WholeFile& WholeFile::operator=(WholeFile&& other) noexcept {
    if (this != &other) {
        abandon();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        stream_ = std::exchange(other.stream_, nullptr);
        finished_ = other.finished_;
    }
    return *this;
}

std::optional<std::string> WholeFile::open(const fs::path& target) {
    // Any earlier temporary is dropped first. Only EEXIST leads to another name; any other error
    // ends the loop, and after 16 collisions the message carries the text for EEXIST.
    abandon();
    if (auto refused = refuse_target(target)) return refused;
    target_ = target;
    std::random_device seed;
    // Two 32-bit draws are combined into one 64-bit seed.
    std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed());
    int error = 0;
    for (int i = 0; i < kNameTries; ++i) {
        fs::path name = temporary_name(target, random);
        const int fd = open_new(name);
        if (fd >= 0) {
            temporary_ = std::move(name);
            stream_ = new Stream(fd);
            finished_ = false;
            return std::nullopt;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    return target.string() + ": cannot write the file (" + reason_of(error) + ")";
}

std::ostream& WholeFile::stream() {
    // Requires a successful open and no finish since, because stream_ is dereferenced without a
    // check.
    return stream_->out;
}

std::optional<std::string> WholeFile::finish() {
    if (!stream_) return target_.string() + ": cannot write the file (not open)";
    stream_->out.flush();
    // The flush and a second drain write out the rest of the buffer. An error from writing takes
    // precedence over one from close, and a failed close that left errno at 0 is reported as EIO.
    int error = stream_->drain() ? 0 : stream_->error;
    if (close_fd(stream_->fd) != 0 && error == 0) error = errno ? errno : EIO;
    delete stream_;
    stream_ = nullptr;
    if (error != 0) {
        abandon();
        return target_.string() + ": cannot write the file (" + reason_of(error) + ")";
    }
    // publish checks this flag; the temporary is still on disk at this point.
    finished_ = true;
    return std::nullopt;
}

std::optional<std::string> WholeFile::publish() {
    std::error_code ec;
    if (!finished_) return target_.string() + ": cannot write the file (not finished)";
    // The rename replaces an existing target; on failure abandon deletes the temporary.
    fs::rename(temporary_, target_, ec);
    if (ec) {
        abandon();
        return target_.string() + ": cannot write the file (" + ec.message() + ")";
    }
    // Cleared so that a later abandon does not try to remove the published name.
    temporary_.clear();
    return std::nullopt;
}

std::optional<std::string> WholeFile::commit() {
    if (auto failed = finish()) return failed;
    return publish();
}

void WholeFile::abandon() {
    // Can run in any state, since each step checks what is still held; errors from close and
    // remove are ignored.
    if (stream_) {
        close_fd(stream_->fd);
        delete stream_;
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove(temporary_, ec);
        temporary_.clear();
    }
    finished_ = false;
}

std::optional<std::string> write_whole_file(const fs::path& target, std::string_view content) {
    WholeFile file;
    if (auto failed = file.open(target)) return failed;
    // The ostream's state is not checked here; the Stream records any failure and commit reports
    // it.
    file.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.commit();
}

std::optional<std::string> WholeFileSet::open(const fs::path& folder, const std::string& name) {
    // Each call overwrites folder_, so the lock in publish uses the folder of the last call.
    folder_ = folder;
    files_.emplace_back();
    return files_.back().open(folder / name);
}

namespace {
// An exclusive advisory lock on a folder for the renames of one set (none on Windows, whose
// renames of one set are not made atomic together).
class FolderLock {
  public:
    explicit FolderLock(const fs::path& folder) {
#if !defined(_WIN32)
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            // Waits for the lock and retries when a signal interrupts; if the folder cannot be
            // opened, no lock is taken.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
#else
        (void)folder;
#endif
    }
    ~FolderLock() {
#if !defined(_WIN32)
        // Closing the descriptor releases the flock.
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    // Not copyable, because a copy would close the same descriptor twice.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};
}  // namespace

std::optional<std::string> WholeFileSet::publish() {
    const FolderLock lock(folder_);
    // Files are published in the order they were opened, and the loop stops at the first failure:
    // earlier files stay published, the failed file's temporary is deleted, and later files stay
    // unpublished.
    for (WholeFile& file : files_) {
        if (auto failed = file.publish()) return failed;
    }
    return std::nullopt;
}

}  // namespace korva::files
