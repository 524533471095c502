// The report and the plot data file of a run: written through a buffer straight to the system,
// so that the first failed write (a full disk) and a failed close are known with their reason,
// and held under an exclusive advisory lock, so that a second run in the same folder cannot
// splice its lines into a file another run is writing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace korva {

// The system's text for an error number ("No such file or directory").
std::string system_reason(int error_number);

// How an output is opened: created or replaced, only created (not when a file has its name), or
// replaced (a file had its name a moment ago).
enum class OutputOpenMode { any, create_only, replace };

class OutputFile : private std::streambuf {
  public:
    OutputFile();
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing, takes the lock and only then empties the file. On failure the
    // reason: the system's, or that another run holds the file. `exists_already`: create() found
    // a file of that name just before, so none is created first.
    std::optional<std::string> open(const std::filesystem::path& path, bool exists_already = false);

    // Creates `path` when no file has that name, and takes the lock: true when it did. False
    // with `reason` unset when a file of that name is there (which open() replaces), false with
    // the reason when neither.
    bool create(const std::filesystem::path& path, std::optional<std::string>& reason);

    std::ostream& stream() { return stream_; }

    // Writes what is buffered and closes the file (releasing the lock). The reason of the first
    // write or the close that failed, or nothing when every line reached the file.
    std::optional<std::string> close();

    // Closes a file left open by a run that did not finish, without writing what is buffered.
    // The object can then be opened again.
    void discard();

  private:
    // open() and create(); `error_number`: errno of a failed open.
    std::optional<std::string> open_file(const std::filesystem::path& path, OutputOpenMode mode,
                                         int& error_number);
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    bool flush_buffer();
    void use_buffer();
    bool write_all(const char* text, std::size_t count);

    int fd_ = -1;
    int error_ = 0;  // errno of the first failed write, 0 while all went well
    // Allocated for the first short text and kept, never zeroed: only what a run wrote is read.
    std::unique_ptr<char[]> buffer_;
    std::ostream stream_;
};

}  // namespace korva
