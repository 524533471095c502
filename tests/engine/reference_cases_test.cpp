// End-to-end runs of the reference work directories in tests/golden/reference: each folder holds
// names.dat and its inputs, and expected/ the report, plot data file, console lines and status of
// a run with the clock at 5 March 2024, 09:07:03. These come from an independent implementation
// built from the same description of the system; the whole files are compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kReferenceRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

class ReferenceCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceCase, ReproducesReportPlotConsoleAndStatus) {
    const std::filesystem::path source = kReferenceRoot / GetParam();
    WorkDir work(GetParam());
    work.copy_files_from(source);
    const RunResult result = run_in(work.path());

    const auto names = lines_of(read_file(source / "names.dat"));
    ASSERT_GE(names.size(), 7u);
    const std::string report = trimmed(names[5]);
    const std::string plot = trimmed(names[6]);
    const std::filesystem::path expected = source / "expected";
    EXPECT_EQ(std::to_string(result.status) + "\n", read_file(expected / "status"));
    expect_same_file("console", read_file(expected / "console.txt"), result.console);
    expect_same_file(report, read_file(expected / report), read_file(work.path() / report));
    expect_same_file(plot, read_file(expected / plot), read_file(work.path() / plot));
}

std::string case_name(const ::testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, ReferenceCase,
                         ::testing::Values("r1-open-pipe-english-cpt-methods",
                                           "r2-concrete-tension-si", "r3-h-pile-battered-english",
                                           "r4-step-taper-english", "r5-open-pipe-blow-counts-si",
                                           "r6-too-shallow-stop"),
                         case_name);

}  // namespace
}  // namespace korva::testing
