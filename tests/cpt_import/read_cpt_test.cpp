// The format of a cone data file is told by its first characters.
#include "cpt_import/read_cpt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/work_dir.hpp"

namespace korva::cpt_import {
namespace {

// Each input starts differently: a byte-order mark, blank space, or a spreadsheet's quotes.
TEST(ReadCpt, FormatFromTheFirstCharacters) {
    // A UTF-8 byte-order mark before #GEFID= still reads as GEF.
    EXPECT_EQ(detect_format("\xEF\xBB\xBF#GEFID= 1, 1, 0\r\n"), CptFormat::Gef);
    // Blank lines and leading spaces before the first "GROUP" are passed over.
    EXPECT_EQ(detect_format("\n  \"GROUP\",\"PROJ\"\n"), CptFormat::Ags4);
    EXPECT_EQ(detect_format("<?xml version=\"1.0\"?>"), CptFormat::BroXml);
    EXPECT_EQ(detect_format("\"#GEFID= 1,1,0\"\n"), CptFormat::Gef);  // quoted by a spreadsheet
    // A GEF header line other than #GEFID= at the start gives no format.
    EXPECT_EQ(detect_format("#COLUMN= 2\n"), std::nullopt);

    CptImport result;
    const auto e = read_cpt("0.0 1.2\n0.1 1.3\n", "site.txt", {}, UnitChoice::Si, result);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message,
              "site.txt:1: expected a GEF (#GEFID=), AGS4 (\"GROUP\") or BRO XML file, found "
              "'0.0 1.2'");
}

TEST(ReadCpt, AFileThatCannotBeReadIsAnErrorNamingIt) {
    testing::WorkDir work("read-cpt-file");
    CptImport result;
    // The work folder is passed as the file; the message uses the given display name, not the
    // path.
    const auto folder = import_cpt_file(work.path(), "site", {}, UnitChoice::Si, result);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->message, "site: expected a file, found a directory");
    // A missing file's message ends with the system's reason after the name.
    const auto missing =
        import_cpt_file(work.path() / "none.gef", "none.gef", {}, UnitChoice::Si, result);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "none.gef: cannot open the file: No such file or directory");
}

}  // namespace
}  // namespace korva::cpt_import
