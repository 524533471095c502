// The computation result section of the report and the capacity blocks of the plot data file,
// written from the captured result: the section heading, the plot header record, each method's
// warnings and table (with the plot row of every printed penetration).
#pragma once

#include <span>

#include "korva/result.hpp"
#include "report/report_writer.hpp"

namespace korva {

// Number of penetration rows a table prints: the first, every p-th after it and the last.
int printed_row_count(int m, int p);

// The penetrations (0-based) a table prints for m penetrations and an output interval p.
std::vector<int> printed_row_indexes(int m, int p);

void write_result_heading(ReportWriter& report);

// Plot block 1: number of method tables, rows per table, unit system and transfer method.
void write_plot_header(ReportWriter& plot, const Result& result);

// Warning lines of a method's rules, written where the method ran (before its table).
void write_warnings(ReportWriter& report, std::span<const ResultWarning> warnings);

// A method's table (heading and printed rows) and the plot rows behind it.
void write_method_table(ReportWriter& report, ReportWriter& plot, const Result& result,
                        const MethodCapacity& method);

}  // namespace korva
