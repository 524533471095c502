// Outputs that name the job's own files: before anything is written, `korva run` and `korva plot`
// compare every file they would write (--json, the --csv folder's tables, --html, the --plots
// folder's figures and scripts) with the files of the job (names.dat, the input data file, the
// CPT data file, the report, the plot data file). A clash stops the command (exit 3) with a
// message naming both. `korva batch` can hand each job's files and its outputs to the same check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::cli {

// A file with what it is to the command: "input data file", "--json".
struct NamedFile {
    std::filesystem::path path;
    std::string role;
    bool folder_option = false;  // an output written by an option that names a folder (--csv)
    bool folder = false;         // the folder of such an option itself
};

// Whether two paths name one file: the same device and inode when both exist, the same path made
// absolute with its links, "." and ".." resolved when neither does.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The first output that is one of the job's files, as a message naming both ("--json would write
// job/pile.inp, which is the job's input data file job/pile.inp; name another file"), else the
// first output that two options would both write ("--html would write out/r.json, which --json
// writes too; name another file"; two folders may be one); nothing when there is none.
std::optional<std::string> output_clash(const std::vector<NamedFile>& job_files,
                                        const std::vector<NamedFile>& outputs);

// The files of the job of DIR/names.dat: names.dat and the four files it names (relative names
// resolved against DIR); only names.dat when its lines cannot be read.
std::vector<NamedFile> folder_job_files(const std::filesystem::path& dir);

// Adds what `option` writes into the folder `dir`: the folder itself and each of `names` in it.
void add_folder_outputs(std::vector<NamedFile>& outputs, const std::filesystem::path& dir,
                        const std::vector<std::string>& names, const std::string& option);

}  // namespace korva::cli
