// The banner and the report header: header lines, file name block, time and date of the analysis.
#pragma once

#include <string>
#include <string_view>

#include "korva/korva.hpp"
#include "korva/result.hpp"

namespace korva {

class ReportWriter;

// A path cut into the four parts the file name block shows. Each part is held as its fixed field
// would hold it (drive 3, directory 256, name 256, extension 5 characters) without trailing blanks.
// The drive is a letter and a colon ("C:") or empty; the directory runs up to and including the
// last separator, '/' or '\'.
struct SplitPath {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

SplitPath split_path(std::string_view path);

void write_banner(ReportWriter& out, const ReportHeading& heading);
void write_report_header(ReportWriter& report, const ReportHeading& heading, const DateTime& now);

}  // namespace korva
