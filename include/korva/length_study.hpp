// Capacity against pile length: the job run once for every embedded length asked for, each run a
// pile of its own that ends at that length, and the capacity at its tip.
//
// A row of a run's capacity table is the pile of the job's length read at a shallower
// penetration. For methods whose friction depends on the distance to the final tip (NGI,
// ICP/MTD, Fugro, UWA) or that read a value at the final length (FHWA's clay cases and toe
// factor) that row is not the capacity of a pile driven only that far; the study gives it.
//
//     korva::LengthStudy study = korva::length_study(job, korva::length_range(20, 79, 1));
//     if (study.completed()) use(study.methods[0].rows);
//
// Self-contained: standard library only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korva/api.hpp"
#include "korva/korva.hpp"
#include "korva/result.hpp"

namespace korva {

// The pile of one embedded length, read at its tip (the last penetration of its run).
struct LengthCapacity {
    double length = 0.0;         // embedded length asked for (length)
    double tip_length = 0.0;     // length of the run's last penetration: the largest multiple of
                                 // the length increment not above `length` (length)
    double skin_friction = 0.0;  // cumulative, factored (force)
    double end_bearing = 0.0;    // or, under tension, the self weight (force)
    double ultimate = 0.0;       // skin_friction + end_bearing (force)
    bool plugged = false;        // tip resistance set by the plug's friction
};

struct MethodLengthStudy {
    int id = 0;                        // input order 1..9
    std::string name;                  // as in MethodCapacity::name
    bool printed = false;              // selected in the job (its table is in the report)
    std::vector<LengthCapacity> rows;  // one per length, in the order asked for
};

struct LengthStudy {
    int status = kStatusStopped;  // kStatusCompleted when every length's run completed
    // Why the study did not complete: the first stopped length's message, prefixed with the
    // length ("embedded length 120 ft: ..."); empty when completed.
    std::string stop_message;
    bool completed() const { return status == kStatusCompleted; }

    ResultUnits units;
    bool tension = false;                    // end_bearing holds the self weight
    std::vector<double> lengths;             // as asked for
    std::vector<MethodLengthStudy> methods;  // the methods that ran, in the order they ran

    const MethodLengthStudy* method(int id) const {
        for (const MethodLengthStudy& m : methods) {
            if (m.id == id) return &m;
        }
        return nullptr;
    }
};

// Runs `job` once per length in `lengths` (embedded below the ground, in the job's length unit),
// each run with the pile length of the input's pile record set to that length plus the stickup,
// on `workers` threads (0: one per core, never more than the lengths). The runs keep no report
// and write no file. Never throws; an empty list or a length that is not positive and finite
// stops the study with its reason.
KORVA_API LengthStudy length_study(const Job& job, const std::vector<double>& lengths,
                                   unsigned workers = 0) noexcept;

// FROM, FROM + STEP, ... up to TO (TO itself when it lies within 1e-6 STEP of a step); empty
// when STEP is not positive, TO below FROM, or more than 10,000 lengths would result.
KORVA_API std::vector<double> length_range(double from, double to, double step);

// The input data file's text with the pile length of its pile record (record 5) set so that the
// pile is embedded `length` below the ground (the stickup kept); nullopt, with the reason in
// `error`, when the record cannot be found.
KORVA_API std::optional<std::string> with_embedded_length(const std::string& input_text,
                                                          double length,
                                                          std::string* error = nullptr);

// Where a method's piles carry `load`: the shortest pile that does, and the runs of longer
// lengths whose pile carries less again (a softer layer below a stiff one).
struct LengthSpan {
    double from = 0.0;  // first length of the run (length)
    double to = 0.0;    // last length of the run (length)
};
struct LoadCarried {
    std::optional<double> shortest;  // the first length whose ultimate capacity reaches the load
    std::vector<LengthSpan> shortfalls;  // beyond `shortest`, in rising order of length
};
KORVA_API LoadCarried load_carried(const MethodLengthStudy& method, double load);

// The study as CSV: one row per selected method (`printed`) and length, units in the column
// names.
KORVA_API std::string length_study_csv(const LengthStudy& study);
// The same as one JSON document: {"units": {...}, "methods": [{"id", "name", "rows": [...]}]}.
KORVA_API std::string length_study_json(const LengthStudy& study);

}  // namespace korva
