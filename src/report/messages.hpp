// The console notices and the stop messages of a run, with the text each leaves in the result.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/report_writer.hpp"

namespace korva {

// Input that cannot be used: "<file>:<line>: <what was expected>", to the report and the console.
inline constexpr std::string_view kStopLayout = "/,/,10X,'COMPUTATION STOPPED - ',A";

// The pile reaches below the deepest data point (console only); values: depth, length label.
inline constexpr std::string_view kSoilDataNoticeLayout =
    "/,/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE NO SOIL',' INFORMATION',/,10X,'WAS "
    "PROVIDED AT THE DEPTH ',F10.2,1X,A3,/,10X,'PLEASE NOTE THAT SOIL SHOULD EXTEND AT "
    "LEAST THE ',/,10X,' PILE LENGTH PLUS TWO PILE DIAMETERS'";

// The pile reaches below the soil profile depth (report; the run stops); values: profile depth,
// length label, required depth, length label.
inline constexpr std::string_view kSoilProfileStopLayout =
    "/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE THE ','DEEPEST SOIL PROFILE ',F7.2,1X,"
    "A3,/,10X,'IS LESS THAN PILE ','EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER ',"
    "F10.2,1X,A3";

inline constexpr std::string_view kProceedingLayout = "/,/,9X,'COMPUTATION IS PROCEEDING........'";

// More than 500 computation segments (console, then report; the run stops); value: the count.
inline constexpr std::string_view kSegmentCountStopLayout =
    "/,/,1X,'YOUR NUMBERS OF SEGMENT ',I4,' IS LARGER THAN',/,1X,'DEFAULT VALUE 500. YOU "
    "MIGHT WANT TO CHANGE THE LENGTH OF ',/,1X,'SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING "
    "THE DEFAULT VALUE'";

// The prompt for a file name when names.dat ends early.
inline constexpr std::string_view kInputPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR INPUT FILE.',/,' ENTER >'";
inline constexpr std::string_view kReportPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR OUTPUT FILE.',/,' ENTER >'";
inline constexpr std::string_view kPlotPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE.',/,' ENTER >'";

// The lines a layout writes, as one line of text: every run of blanks and line ends becomes one
// blank, none at either end.
std::string message_text(std::string_view layout, std::span<const FormatValue> values);
std::string message_text(std::string_view layout, std::initializer_list<FormatValue> values);

}  // namespace korva
