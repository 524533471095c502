// The three destinations of a run's lines.
#pragma once

#include <string>

#include "report/report_writer.hpp"

namespace korva {

struct RunOutput {
    ReportWriter& report;
    ReportWriter& plot;
    ReportWriter& console;
};

// Stops a run on input that cannot be used: the message names the file, the line (where there is
// one) and what was expected; it goes to the report and the console, and the run returns status 1.
inline int stop_run(RunOutput& out, const std::string& message) {
    constexpr const char* kStopLayout = "/,/,10X,'COMPUTATION STOPPED - ',A";
    out.report.write(kStopLayout, {message});
    out.console.write(kStopLayout, {message});
    return 1;
}

}  // namespace korva
