// The console notices and the stop messages of a run, with the text each leaves in the result.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/report_writer.hpp"

namespace korva {

// Input that cannot be used: "<file>:<line>: <what was expected>", to the report and the console.
inline constexpr const Layout& kStopLayout = "/,/,10X,'COMPUTATION STOPPED - ',A"_layout;

// The pile reaches below the deepest data point (console only); values: depth, length label.
inline constexpr const Layout& kSoilDataNoticeLayout =
    "/,/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE NO SOIL',' INFORMATION',/,10X,'WAS "
    "PROVIDED AT THE DEPTH ',F10.2,1X,A3,/,10X,'PLEASE NOTE THAT SOIL SHOULD EXTEND AT "
    "LEAST THE ',/,10X,' PILE LENGTH PLUS TWO PILE DIAMETERS'"_layout;

// The pile reaches below the soil profile depth (report; the run stops); values: profile depth,
// length label, required depth, length label.
inline constexpr const Layout& kSoilProfileStopLayout =
    "/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE THE ','DEEPEST SOIL PROFILE ',F7.2,1X,"
    "A3,/,10X,'IS LESS THAN PILE ','EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER ',"
    "F10.2,1X,A3"_layout;

inline constexpr const Layout& kProceedingLayout =
    "/,/,9X,'COMPUTATION IS PROCEEDING........'"_layout;

// More than 500 computation segments (console, then report; the run stops); value: the count.
inline constexpr const Layout& kSegmentCountStopLayout =
    "/,/,1X,'YOUR NUMBERS OF SEGMENT ',I4,' IS LARGER THAN',/,1X,'DEFAULT VALUE 500. YOU "
    "MIGHT WANT TO CHANGE THE LENGTH OF ',/,1X,'SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING "
    "THE DEFAULT VALUE'"_layout;

// The prompt for a file name when names.dat ends early.
inline constexpr const Layout& kInputPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR INPUT FILE.',/,' ENTER >'"_layout;
inline constexpr const Layout& kReportPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR OUTPUT FILE.',/,' ENTER >'"_layout;
inline constexpr const Layout& kPlotPromptLayout =
    "/,/,7X,'ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE.',/,' ENTER >'"_layout;

// The lines a layout writes, as one line of text: every run of blanks and line ends becomes one
// blank, none at either end.
std::string message_text(const Layout& layout, std::span<const FormatValue> values);
std::string message_text(const Layout& layout, std::initializer_list<FormatValue> values);

}  // namespace korva
