/*
 * Checks, before a command writes anything, whether an output path lands on one of the job's files
 * or on a path another option also writes. same_file settles identity by filesystem equivalence
 * when both paths exist and by normalized absolute paths when neither does. output_clash first
 * compares every output with every job file, then pairs of outputs from different options, and
 * returns a message for the first clash. folder_job_files and add_folder_outputs build the two
 * lists it compares.
 */
#include "cli/output_clash.hpp"

#include <system_error>

#include "korva/korva.hpp"

namespace korva::cli {

namespace fs = std::filesystem;

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // With the error-code overload, a failed existence check counts as absent, so both paths may
    // end up in the path comparison below.
    const bool a_there = fs::exists(a, ec);
    const bool b_there = fs::exists(b, ec);
    if (a_there && b_there) return fs::equivalent(a, b, ec) && !ec;
    // Exactly one path existing counts as two different files.
    if (a_there || b_there) return false;
    const auto resolved = [](const fs::path& p) {
        std::error_code e;
        const fs::path full = fs::absolute(p, e);
        // weakly_canonical resolves links along the part that exists, so "out/../job/a.inp" and
        // "job/a.inp" give the same result.
        return fs::weakly_canonical(full, e).lexically_normal();
    };
    return resolved(a) == resolved(b);
}

std::optional<std::string> output_clash(const std::vector<NamedFile>& job_files,
                                        const std::vector<NamedFile>& outputs) {
    for (const NamedFile& out : outputs) {
        for (const NamedFile& job : job_files) {
            if (job.path.empty() || out.path.empty() || !same_file(out.path, job.path)) continue;
            return out.role + " would write " + out.path.string() + ", which is the job's " +
                   job.role + " " + job.path.string() + "; name another " +
                   (out.folder_option ? "folder" : "file");
        }
    }
    // Each output is compared only with earlier ones, so each pair is checked once. An option's
    // own files are not compared with each other, and two folder entries may coincide.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        for (std::size_t j = 0; j < i; ++j) {
            const NamedFile& earlier = outputs[j];
            if (out.role == earlier.role || (out.folder && earlier.folder)) continue;
            if (out.path.empty() || earlier.path.empty() || !same_file(out.path, earlier.path)) {
                continue;
            }
            return out.role + " would write " + out.path.string() + ", which " + earlier.role +
                   " writes too; name another " + (out.folder ? "folder" : "file");
        }
    }
    return std::nullopt;
}

std::vector<NamedFile> folder_job_files(const fs::path& dir) {
    // names.dat is listed even when its lines cannot be read.
    std::vector<NamedFile> files{{dir / "names.dat", "control file"}};
    const std::optional<JobFiles> named = job_files(job_from_directory(dir));
    if (!named) return files;
    const auto add = [&](const std::string& name, const char* role) {
        if (!name.empty()) files.push_back({dir / name, role});
    };
    add(named->input, "input data file");
    add(named->cpt, "CPT data file");
    add(named->report, "report");
    add(named->plot, "plot data file");
    return files;
}

void add_folder_outputs(std::vector<NamedFile>& outputs, const fs::path& dir,
                        const std::vector<std::string>& names, const std::string& option) {
    // Only the folder entry has `folder` set; the files in it have only `folder_option`, so a file
    // still clashes with another option's file in the same folder.
    outputs.push_back({dir, option, true, true});
    for (const std::string& name : names) outputs.push_back({dir / name, option, true});
}

}  // namespace korva::cli
