// The CPT data file as written for the engine: exact fields, and read back by the engine's own
// reader at the maximum of 1000 points.
#include "report/cpt_data_file.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "input/cpt_file.hpp"

namespace korva {
namespace {

TEST(CptDataFile, CountRecordThenOnePairPerLine) {
    std::ostringstream text;
    ReportWriter out(text);
    const std::vector<double> depth{0.0, 0.5, 57.2999};
    const std::vector<double> qc{2000.0, 3119.004, 303611.5574};
    write_cpt_data_file(out, depth, qc);
    EXPECT_EQ(text.str(),
              "    1    3\n"
              "       0.000       2000.00\n"
              "       0.500       3119.00\n"
              "      57.300     303611.56\n");
}

TEST(CptDataFile, AThousandPointsReadBackByTheEngine) {
    std::vector<double> depth, qc;
    for (int j = 0; j < 1000; ++j) {
        depth.push_back(0.02 * j);
        qc.push_back(1500.0 + 12.25 * j);
    }
    std::ostringstream text;
    ReportWriter out(text);
    write_cpt_data_file(out, depth, qc);
    std::istringstream in(text.str());
    auto model = std::make_unique<AnalysisModel>();
    ASSERT_FALSE(read_cpt_file(in, "x.cpt", *model));
    ASSERT_EQ(model->cpt_table_count, 1000);
    EXPECT_TRUE(model->cpt_table_ascending);
    EXPECT_DOUBLE_EQ(model->cpt_table_depth[1000], 19.98);
    EXPECT_DOUBLE_EQ(model->cpt_table_qc[1000], 1500.0 + 12.25 * 999);
}

}  // namespace
}  // namespace korva
