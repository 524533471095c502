// The rooms of the source tree: the engine drives the computation folders and the report; the
// computation folders and the report never reach back up into the engine or the front end, and
// the model at the ground includes nothing of the others. Read from the #include lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korva::testing {
namespace {

const std::filesystem::path kSourceRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR).parent_path() / "src";

// Folder -> the folders of src/ its files may include (besides itself and the public headers).
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"model", {}},
    {"files", {}},  // files written whole: below every folder that writes one
    {"soil", {"model"}},
    {"input", {"model"}},
    {"capacity", {"model", "soil"}},
    {"settlement", {"model", "soil", "capacity"}},
    {"report", {"model"}},  // and of model/ not the analysis model: see kReportModelHeaders
    {"engine", {"model", "soil", "input", "capacity", "settlement", "report"}},
    {"cpt_import", {"model", "input", "report"}},
    {"export", {"model", "files"}},
    {"figures", {"files"}},  // writes pictures and the page from the public Result alone
    {"study", {}},  // the length study and the cone data checks: the public interface alone
    {"jobfile",
     {"input", "files"}},  // job files: the input data file's reader, files written whole
    // The front end runs the engine through the public headers (include/korva) only.
    {"cli", {"model", "report", "input", "cpt_import", "figures", "files", "jobfile"}},
};

// The model headers the report may use: shared constants, the method table, the numeric and
// text field helpers. Never the analysis model: the report writes from the captured result.
const std::set<std::string> kReportModelHeaders = {"model/constants.hpp", "model/methods.hpp",
                                                   "model/numeric.hpp", "model/text_field.hpp"};

struct Include {
    std::string file;
    std::string target;  // the folder
    std::string path;    // as written
};

// Every quoted include of a source folder that names a folder of src/.
std::vector<Include> includes_of(const std::string& folder) {
    std::vector<Include> found;
    for (const auto& entry : std::filesystem::directory_iterator(kSourceRoot / folder)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#include \"", 0) != 0) continue;
            const std::string target = line.substr(10, line.find('"', 10) - 10);
            const std::size_t slash = target.find('/');
            if (slash == std::string::npos) continue;
            found.push_back({entry.path().filename().string(), target.substr(0, slash), target});
        }
    }
    return found;
}

TEST(IncludeGraph, NoFolderIncludesAFolderAboveIt) {
    ASSERT_TRUE(std::filesystem::is_directory(kSourceRoot)) << kSourceRoot;
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(kSourceRoot)) {
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    }
    for (const std::string& folder : folders) {
        ASSERT_TRUE(kAllowed.count(folder)) << "src/" << folder << " has no place in the graph";
        const std::set<std::string>& allowed = kAllowed.at(folder);
        for (const Include& inc : includes_of(folder)) {
            if (inc.target == folder || inc.target == "korva" || !folders.count(inc.target)) {
                continue;
            }
            EXPECT_TRUE(allowed.count(inc.target))
                << "src/" << folder << "/" << inc.file << " includes " << inc.target << "/";
        }
    }
}

TEST(IncludeGraph, ReportUsesNoAnalysisModel) {
    for (const Include& inc : includes_of("report")) {
        if (inc.target != "model") continue;
        EXPECT_TRUE(kReportModelHeaders.count(inc.path))
            << "src/report/" << inc.file << " includes " << inc.path;
    }
}

// The engine's consumers (the command, the Python module, the benchmarks) reach the engine and its
// workspace through the public headers: none includes the engine's folder or the analysis model.
TEST(IncludeGraph, ConsumersReachTheEngineThroughThePublicHeaders) {
    const std::filesystem::path root = kSourceRoot.parent_path();
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"src/cli", "bench"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".hpp") files.push_back(entry.path());
        }
    }
    files.push_back(root / "python/src/module.cpp");
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#include \"", 0) != 0) continue;
            EXPECT_NE(line.rfind("#include \"engine/", 0), 0u) << file << ": " << line;
            EXPECT_EQ(line.find("model/analysis_model.hpp"), std::string::npos)
                << file << ": " << line;
        }
    }
}

}  // namespace
}  // namespace korva::testing
