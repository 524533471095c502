// Writing a whole text to a file, checked: a file that cannot be opened, written or closed is
// an error naming the file.
#pragma once

#include <filesystem>
#include <string>

namespace korva::exporting {

bool write_text_file(const std::filesystem::path& file, const std::string& text,
                     std::string* error);

}  // namespace korva::exporting
