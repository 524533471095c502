// Checks of the cone data: a profile that ends above the pile tip, and cone resistances whose
// size does not fit the job's unit system; none when the CPT-based methods do not use the file.
#include "korva/cone_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva.hpp"

namespace korva::testing {
namespace {

// A sand job of the given unit system with the CPT-based methods on (or off), a 50 (ft or m)
// profile and a pile embedded 30.
std::string sand_job(int units, int cone_methods) {
    const std::string su = units == 1 ? "24, 23, 29000000" : "610, 584, 200000000";
    return "Cone checks\nTest\nC-1\n " + std::to_string(units) + ", 5, 2, 0\n 0, 0, " + su +
           ", 30, 0\n 0, 0, 0\n 0, 1, 1, 0, 4, " + std::to_string(cone_methods) +
           ", 0\n 0 0 0 1 0 1 0 0 0\n 50, 0\n" +
           " 0, 1, 0, 115, 32, 0\n 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
           " 50, 1, 0, 115, 32, 0\n 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
           " 0\n 2, 1.0\n 0, 0, 0\n 0, 0\n 0, 0\n 0\n 0\n 0\n";
}

std::string cpt(double qc, double deepest) {
    return "0 3\n0 0\n10 " + std::to_string(qc) + "\n" + std::to_string(deepest) + " " +
           std::to_string(qc) + "\n";
}

TEST(ConeChecks, NameTheShortProfileAndTheLikelyUnit) {
    struct Case {
        int units;
        int cone_methods;
        double qc;
        double deepest;
        std::vector<std::string> expected;  // the start of each warning
    };
    const std::vector<Case> cases = {
        {1, 1, 200000, 40, {}},  // 9.6 MPa in psf, below the tip
        {1,
         1,
         200000,
         22,
         {"the cone data end at 22.00 ft, 8.00 ft above the pile tip at 30.00 ft"}},
        {1,
         1,
         8000,
         40,  // kPa read as psf
         {"the median cone resistance of the CPT data file is 8000 psf (0.383 MPa), implausible "
          "for a cone test: the file looks written in kPa (an SI file), while this English job "
          "reads it in psf"}},
        {1, 1, 150, 40, {"the median cone resistance of the CPT data file is 150 psf"}},
        {2, 1, 10000, 40, {}},  // 10 MPa in kPa
        {2, 1, 12, 40, {"the median cone resistance of the CPT data file is 12 kPa (0.012 MPa)"}},
        {2,
         1,
         400000,
         25,
         {"the cone data end at 25.00 m, 5.00 m above the pile tip at 30.00 m",
          "the median cone resistance of the CPT data file is 400000 kPa (400 MPa), implausible "
          "for a cone test: the file looks written in psf (an English file) or Pa, while this SI "
          "job reads it in kPa"}},
        {1, 0, 8000, 22, {}},  // the CPT-based methods do not run
    };
    for (const Case& c : cases) {
        const Result result =
            run(job_from_texts(sand_job(c.units, c.cone_methods), cpt(c.qc, c.deepest)));
        ASSERT_TRUE(result.completed()) << result.stop_message;
        const std::vector<std::string> found = cone_data_warnings(result);
        ASSERT_EQ(found.size(), c.expected.size()) << c.qc << ' ' << c.deepest;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].rfind(c.expected[i], 0), 0u) << found[i];
        }
    }
    // No CPT data file: nothing to check.
    EXPECT_TRUE(cone_data_warnings(run(job_from_texts(sand_job(1, 1)))).empty());
}

}  // namespace
}  // namespace korva::testing
