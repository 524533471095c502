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

class OutputFile : private std::streambuf {
  public:
    OutputFile();
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing, takes the lock and only then empties the file. On failure the
    // reason: the system's, or that another run holds the file.
    std::optional<std::string> open(const std::filesystem::path& path);

    std::ostream& stream() { return stream_; }

    // Writes what is buffered and closes the file (releasing the lock). The reason of the first
    // write or the close that failed, or nothing when every line reached the file.
    std::optional<std::string> close();

    // Closes a file left open by a run that did not finish, without writing what is buffered.
    // The object can then be opened again.
    void discard();

  private:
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
