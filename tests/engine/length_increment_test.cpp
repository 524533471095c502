// How the totals of the cone-resistance methods depend on the length increment, on the bundled
// blow-count example (30 in. open pipe, 50 ft in sand).
//
// These methods give each penetration the unit friction of the increment above it, placed at the
// increment's top, and their friction grows steeply towards the tip, so a coarse increment puts
// the largest values too far from the tip and the total comes out low. docs/methods.md recommends
// 0.1 m (0.3 ft) and quotes these sizes; the bounds below keep that advice true.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kExample = std::filesystem::path(KORVA_TEST_DATA_DIR).parent_path() /
                                       "examples" / "blow-count-cpt-english";

const char* const kTitles[] = {
    "API RP-2A (2010)",
    "NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD",
    "IMPERIAL COLLEGE (MTD) METHOD",
    "FUGRO 2004 (FUGRO) METHOD",
    "UNIV. OF WESTERN AUSTRALIA (UWA) METHOD",
};

// Skin friction (kip) at the 50 ft penetration of every table above, with the example run at the
// given length increment (record 7, second value).
std::map<std::string, double> skin_friction_at_tip(const std::string& increment) {
    WorkDir work("length-increment-" + increment);
    work.copy_files_from(kExample);
    std::string input = read_file(work.path() / "pile.inp");
    const std::string record7 = " 0, 1, 1, 0, 8, 1, 0";
    const std::size_t at = input.find(record7);
    EXPECT_NE(at, std::string::npos);
    input.replace(at, record7.size(), " 0, " + increment + ", 1, 0, 8, 1, 0");
    write_file(work.path() / "pile.inp", input);
    EXPECT_EQ(run_in(work.path()).status, 0);

    const auto lines = lines_of(read_file(work.path() / "pile.out"));
    std::map<std::string, double> skin;
    for (const char* title : kTitles) {
        std::size_t i = 0;
        while (i < lines.size() && lines[i].find(title) == std::string::npos) ++i;
        while (i < lines.size() && lines[i].rfind("             50.00", 0) != 0) ++i;
        EXPECT_LT(i, lines.size()) << title;
        if (i < lines.size()) skin[title] = std::strtod(lines[i].c_str() + 18, nullptr);
    }
    return skin;
}

TEST(LengthIncrement, ConeMethodsConvergeAtFineIncrementsAndFallShortAtCoarseOnes) {
    const auto fine = skin_friction_at_tip("0.2");
    const auto recommended = skin_friction_at_tip("0.25");
    const auto coarse = skin_friction_at_tip("1");
    for (const char* title : kTitles) {
        SCOPED_TRACE(title);
        const double change_fine = recommended.at(title) / fine.at(title) - 1.0;
        const double change_coarse = coarse.at(title) / fine.at(title) - 1.0;
        EXPECT_LT(std::abs(change_fine), 0.01);
        if (std::string_view(title) == kTitles[0]) {
            // API integrates a friction profile: the increment hardly matters.
            EXPECT_LT(std::abs(change_coarse), 0.01);
        } else {
            // 2.7 to 5.9 % low at 1 ft (10.7 % for Fugro with its older near-tip form).
            EXPECT_LT(change_coarse, -0.02);
            EXPECT_GT(change_coarse, -0.12);
        }
    }
}

}  // namespace
}  // namespace korva::testing
