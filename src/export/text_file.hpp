// Writing a text to a file whole (files/whole_file.hpp): a temporary file beside the target,
// renamed over it only when every byte reached it. A file that cannot be written is an error
// naming the file and the system's reason; the previous file stays as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "export/text_out.hpp"
#include "files/whole_file.hpp"

namespace korva::exporting {

// Writes what `fill(TextOut&)` produces into `file` (opened, not yet finished), block by block as
// it is produced, and finishes it. The reason when a write or the close failed.
template <class Fill>
std::optional<std::string> fill_whole_file(files::WholeFile& file, Fill fill) {
    TextOut out(file.stream());
    fill(out);
    out.finish();
    return file.finish();
}

// Writes what `fill(TextOut&)` produces to `target` whole.
template <class Fill>
bool write_text_file(const std::filesystem::path& target, Fill fill, std::string* error) {
    files::WholeFile file;
    std::optional<std::string> failed = file.open(target);
    if (!failed) failed = fill_whole_file(file, fill);
    if (!failed) failed = file.publish();
    if (failed && error) *error = *failed;
    return !failed;
}

}  // namespace korva::exporting
