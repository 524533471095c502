// The importers run in time linear in their input: a million rows of each format, and the shapes
// whose cost once grew with the square of the input (200 000 nested BRO values elements, 2e10
// looks at the open elements, about 20 s; 200 000 BRO parameters, 8e10 steps to place the values
// of their blocks, about 50 s; 200 000 AGS4 groups, 2e10 name comparisons, about 110 s), each
// import within a second or so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cpt_import/cone_data_shapes.hpp"
#include "cpt_import/read_cpt.hpp"

namespace korva::cpt_import {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kLimitSeconds = 60.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kLimitSeconds = 60.0;
#else
constexpr double kLimitSeconds = 10.0;
#endif
#else
constexpr double kLimitSeconds = 10.0;
#endif

TEST(ImportSpeed, LongFilesAndWideShapesImportInSeconds) {
    const struct {
        const char* name;
        std::string text;
        int rows_read;
    } rows[] = {
        {"GEF, 1 000 000 rows", shapes::gef_rows(1'000'000), 1'000'000},
        {"AGS4, 1 000 000 rows", shapes::ags_rows(1'000'000), 1'000'000},
        {"BRO XML, 1 000 000 blocks", shapes::bro_rows(1'000'000), 1'000'000},
        {"BRO XML, 200 000 nested values", shapes::bro_nested_values(200'000), 2},
        {"BRO XML, 200 000 parameters", shapes::bro_parameters(200'000), 200'000},
        {"AGS4, 200 000 groups", shapes::ags_groups(200'000), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        CptImport result;
        const auto error = read_cpt(row.text, "shape", {}, UnitChoice::Si, result);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(error) << error->message;
        EXPECT_EQ(result.profile.rows_read, row.rows_read);
        // A second or less each in an optimised build; the sanitizers' builds are many times
        // slower (a quadratic import took minutes in either).
        EXPECT_LT(took.count(), kLimitSeconds);
        std::printf("%-32s %8.3f s\n", row.name, took.count());
    }
}

}  // namespace
}  // namespace korva::cpt_import
