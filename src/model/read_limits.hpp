// The limits every reader of an input keeps: the input data file, the CPT data file, names.dat and
// the cone data files of the importer. A maximal input data file is about 10 KB and a field cone
// data file rarely more than a few MB, so the limits lie far above anything real; they exist so
// that a wrong file (/dev/zero, a disk image, a binary without line ends) is refused at once
// instead of filling the memory.
#pragma once

#include <cstddef>

namespace korva {

// No file larger than this is read (256 MiB).
constexpr std::size_t kMaxInputFileSize = std::size_t{256} << 20;
// No line longer than this is read (1 MiB), its line end not counted ("\r" before it counted).
constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

}  // namespace korva
