// The job file's fields on the tree of tree.hpp: read (every problem with its line and field
// path), written (with the unit of each value), and the checks of a job as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobfile/tree.hpp"
#include "korva/job.hpp"

namespace korva::jobfile {

struct Problems {
    std::vector<std::pair<int, std::string>> list;  // line, "path: what"
    void add(int line, std::string what);
};

// The line of a field path ("layers[2].bottom", layers counted from 1) in the tree, or of the
// nearest table holding it (1 for the file).
int line_at(const Node& root, std::string_view path);

// The job of a tree; nothing when any problem was found (each in `problems`).
std::optional<JobSpec> decode(const Node& root, Problems& problems);

// The tree of a job: its fields in the documented order, defaults left out.
Node encode(const JobSpec& spec);

// The problems of a job as (field path, what).
std::vector<std::pair<std::string, std::string>> check(const JobSpec& spec);

}  // namespace korva::jobfile
