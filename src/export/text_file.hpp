// Writing a text to a file, checked: a file that cannot be opened, written or closed is an error
// naming the file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "export/text_out.hpp"

namespace korva::exporting {

// Writes what `fill(TextOut&)` produces to `file`, block by block as it is produced.
template <class Fill>
bool write_text_file(const std::filesystem::path& file, Fill fill, std::string* error) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    bool written = static_cast<bool>(stream);
    if (written) {
        TextOut out(stream);
        fill(out);
        written = out.finish();
    }
    if (written) {
        stream.close();
        written = !stream.fail();
    }
    if (!written && error) *error = file.string() + ": cannot write the file";
    return written;
}

}  // namespace korva::exporting
