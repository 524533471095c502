// The engine side of korva::Workspace (korva/workspace.hpp): what a run allocates, kept from run
// to run: the model, the report's and the plot data file's output buffers and the writers with
// the layouts they have parsed. A batch worker or a fuzzing process holds one workspace and
// passes it through RunContext::workspace; each
// run resets it in place, so that the memory it touches is the memory the previous run
// touched: no new pages, no allocation of the model. A run given no workspace makes its own.
// A workspace serves one run at a time.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

#include "capacity/method_profile.hpp"
#include "engine/output_file.hpp"
#include "model/analysis_model.hpp"
#include "report/report_writer.hpp"

namespace korva {

// Swallows the lines of a destination that is not there (no console given, report not open).
class NullBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char_type*, std::streamsize count) override { return count; }
};

struct RunWorkspace {
    RunWorkspace();

    // The model, reset to the state of a newly built one in the memory it already has.
    AnalysisModel& fresh_model();

    std::unique_ptr<AnalysisModel> model = std::make_unique<AnalysisModel>();
    std::unique_ptr<CapacityWork> capacity = std::make_unique<CapacityWork>();
    OutputFile report_file;
    OutputFile plot_file;
    NullBuffer null_buffer;
    std::ostream null_stream;
    ReportWriter console;
    ReportWriter report;
    ReportWriter plot;

  private:
    bool model_used_ = false;
};

}  // namespace korva
