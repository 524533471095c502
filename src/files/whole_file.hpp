// Files written whole or not at all: the text goes to a temporary file beside the target, which
// is renamed over the target only when every byte reached it. A failure leaves the previous file
// as it was and removes only the temporary file; two writers of one target leave one writer's
// whole file (the last rename wins). A target that exists and is not a regular file (a device, a
// FIFO, a directory, a symbolic link) is refused, never unlinked or truncated.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korva::files {

// Why `target` may not be replaced by a written file, or nothing: it is absent or a regular file.
// The reason names the target ("out.json: not a regular file (a directory); name a file").
std::optional<std::string> refuse_target(const std::filesystem::path& target);

// The system's text for an error number ("No space left on device").
std::string reason_of(int error_number);

// A temporary file beside `target`, renamed over it by commit(). Destroyed uncommitted (an early
// return, an exception), it removes its temporary file and leaves the target as it was.
class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    WholeFile(WholeFile&& other) noexcept;
    WholeFile& operator=(WholeFile&& other) noexcept;

    // Checks the target (refuse_target) and creates the temporary file. The reason on failure,
    // naming the target.
    std::optional<std::string> open(const std::filesystem::path& target);

    std::ostream& stream();

    // Flushes and closes the temporary file; the reason (with the system's text) when a write or
    // the close failed, and the temporary file is then removed. Call before publish().
    std::optional<std::string> finish();

    // Renames the finished temporary file over the target. The reason when the rename failed
    // (the temporary file is then removed).
    std::optional<std::string> publish();

    // finish() then publish().
    std::optional<std::string> commit();

    // Removes the temporary file (when not yet published).
    void abandon();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

  private:
    struct Stream;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    Stream* stream_ = nullptr;
    bool finished_ = false;
};

// Writes `content` to `target` whole. The reason on failure, naming the target.
std::optional<std::string> write_whole_file(const std::filesystem::path& target,
                                            std::string_view content);

// Several files of one folder published together: each is written to its temporary file first;
// publish() then renames them all while holding an exclusive lock on the folder, so that two
// writers of one folder leave one writer's whole set, never a mix. Any failure before publish()
// leaves every previous file as it was.
class WholeFileSet {
  public:
    // Opens a temporary file for `folder / name`; the folder must exist.
    std::optional<std::string> open(const std::filesystem::path& folder, const std::string& name);
    std::ostream& stream() { return files_.back().stream(); }
    // Finishes the file opened last.
    std::optional<std::string> finish() { return files_.back().finish(); }
    // Renames every finished file into place under the folder's lock.
    std::optional<std::string> publish();

  private:
    std::filesystem::path folder_;
    std::vector<WholeFile> files_;
};

}  // namespace korva::files
