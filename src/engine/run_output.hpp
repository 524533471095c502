// The three destinations of a run's lines and the result the run fills.
#pragma once

#include <string>

#include "korva/result.hpp"
#include "report/messages.hpp"
#include "report/report_writer.hpp"

namespace korva {

struct RunOutput {
    ReportWriter& report;
    ReportWriter& plot;
    ReportWriter& console;
    Result& result;
};

// Stops a run on input that cannot be used: the message names the file, the line (where there is
// one) and what was expected; it goes to the report and the console, and the run returns status 1.
inline int stop_run(RunOutput& out, const std::string& message) {
    out.report.write(kStopLayout, {message});
    out.console.write(kStopLayout, {message});
    out.result.stop_message = message;
    return 1;
}

}  // namespace korva
