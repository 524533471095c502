// The unit load-transfer methods the engine computes, one row each: what the front ends (figures,
// page, CSV and JSON writers, the Python package, the command's summary) derive their lists of
// methods from. The engine's own table (src/model/methods.hpp) is the source; this is its
// public view.
//
// Two orders exist and appear only in these rows: `id` is the order of the input data file (the
// method flags and the transfer method: 1 FHWA ... 5 general ... 9 UWA) and of Result::methods'
// ids; `index` is the order of the accumulation, in which the methods after the general method
// run (1 FHWA ... 8 UWA, 9 general).
//
// Self-contained: standard library only.
#pragma once

#include <span>
#include <string_view>

#include "korva/api.hpp"

namespace korva {

struct MethodRow {
    int id;                      // input order 1..9
    int index;                   // accumulation order 1..9
    std::string_view name;       // short name: "FHWA", "Revised Lambda", "ICP/MTD", ...
    std::string_view long_name;  // the method's line in the input echo
    std::string_view title;      // the report's table title, frame of stars and blanks included
    int pass;                    // computation pass: 1 (general and classic) or 2
    bool cone_based;             // runs only with the soil table option (NGI, ICP/MTD, Fugro, UWA)
    std::string_view slug;       // lower-case file-name stem: "fhwa", "revised-lambda", ...
    std::string_view colour;     // figure colour, "#rrggbb"
};

// Every method, by accumulation index (row i - 1 has index i).
KORVA_API std::span<const MethodRow> method_rows() noexcept;

// The row of input id `id`, or nullptr when no method has that id.
KORVA_API const MethodRow* method_row(int id) noexcept;

}  // namespace korva
