// `korva init`: a small job a new user runs as written and then edits: the control file, an
// input data file whose every numeric record explains itself after its last value (the reader
// skips the rest of that line), a CPT data file, and beside them the same job as a job file
// (job.toml: layers by name, total unit weights and the water table).
#pragma once

#include <array>
#include <string_view>

namespace korva::cli {

struct StarterFile {
    std::string_view name;
    std::string_view text;
};

// names.dat, pile.inp, pile.cpt and job.toml of the starter job in English or SI units.
std::array<StarterFile, 4> starter_job(bool si);

}  // namespace korva::cli
