// The method table as front ends see it (korva/methods.hpp), and the input's record of method
// flags, which holds nine flags whatever the table holds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "korva/korva.hpp"
#include "korva/methods.hpp"
#include "model/methods.hpp"

namespace korva {
namespace {

const std::filesystem::path kTests(KORVA_TEST_DATA_DIR);

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run of an input text with the given line of method flags in place of the example's own.
Result run_with_flags(const std::string& flags_line) {
    const std::filesystem::path dir = kTests / "golden/reference/r1-open-pipe-english-cpt-methods";
    std::string input = read_file(dir / "case.inp");
    std::istringstream lines(input);
    std::string out;
    int record = 0;
    for (std::string line; std::getline(lines, line);) {
        // Record 8, the method flags, is the eighth line of this file.
        out += ++record == 8 ? flags_line : line;
        out += '\n';
    }
    return run(job_from_texts(out, read_file(dir / "case.cpt"), "case.inp"));
}

TEST(MethodTable, PublicRowsAreTheEngineTableInAccumulationOrder) {
    const auto rows = method_rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMethodCount));
    std::set<int> ids;
    std::set<std::string_view> slugs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MethodRow& row = rows[i];
        EXPECT_EQ(row.index, static_cast<int>(i) + 1);
        EXPECT_TRUE(ids.insert(row.id).second) << row.name;
        EXPECT_TRUE(slugs.insert(row.slug).second) << row.name;
        EXPECT_EQ(method_row(row.id), &row);
        const MethodInfo& info = method_by_id(row.id);
        EXPECT_EQ(row.name, info.name);
        EXPECT_EQ(row.title, info.title);
        EXPECT_EQ(row.pass, info.pass);
        ASSERT_EQ(row.colour.size(), 7u) << row.name;
        EXPECT_EQ(row.colour[0], '#') << row.name;
    }
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kMethodCount);
    EXPECT_EQ(method_row(0), nullptr);
    EXPECT_EQ(method_row(kMethodCount + 1), nullptr);
}

TEST(MethodTable, EveryMethodOfAResultIsARowOfTheTable) {
    // Every method selected, the cone-based ones included: the result lists them in the order
    // they ran (the general method first when it applies, then by accumulation index), each with
    // the name, pass and cone flag of its row.
    const Result result = run_with_flags(" 1 1 1 1 1 1 1 1 1");
    ASSERT_TRUE(result.completed()) << result.stop_message;
    ASSERT_GE(result.methods.size(), 8u);  // every method but, perhaps, the general one
    int previous_index = 0;
    for (const MethodCapacity& m : result.methods) {
        const MethodRow* row = method_row(m.id);
        ASSERT_NE(row, nullptr) << m.id;
        EXPECT_EQ(m.name, row->name);
        EXPECT_EQ(m.pass, row->pass);
        EXPECT_EQ(m.cone_based, row->cone_based);
        EXPECT_TRUE(m.printed) << m.name;
        if (m.id != kGeneral) {
            EXPECT_GT(row->index, previous_index) << m.name;
            previous_index = row->index;
        }
    }
}

TEST(MethodTable, InputRecordHoldsNineFlagsWhateverTheTableHolds) {
    static_assert(kInputMethodFlagCount == 9);
    struct Case {
        const char* line;
        std::array<int, 9> flags;
        const char* why;
    } cases[] = {
        {" 1 0 1 0 0 1 0 1 0", {1, 0, 1, 0, 0, 1, 0, 1, 0}, "nine flags on the line"},
        {" 0 1 0 1 0 0 1 0 1 1 1 1",
         {0, 1, 0, 1, 0, 0, 1, 0, 1},
         "values after the ninth are not a tenth flag: the line's rest is skipped"},
        {" 1 1 1 1\n 0 0 0 0 1", {1, 1, 1, 1, 0, 0, 0, 0, 1}, "the record goes on over a line"},
    };
    for (const Case& c : cases) {
        const Result result = run_with_flags(c.line);
        ASSERT_TRUE(result.completed()) << c.why << ": " << result.stop_message;
        EXPECT_EQ(result.input.method_flags, c.flags) << c.why;
        // The record after it is read from the line after the ninth flag.
        EXPECT_EQ(result.input.soil_profile_depth, 122.1) << c.why;
        int printed = 0;
        for (const MethodCapacity& m : result.methods) printed += m.printed ? 1 : 0;
        int selected = 0;
        for (int flag : c.flags) selected += flag;
        EXPECT_EQ(printed, selected) << c.why;
    }
}

}  // namespace
}  // namespace korva
