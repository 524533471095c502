// Values of a result that are not finite: an absurd but accepted input (a unit weight of 1e308)
// overflows the run's arithmetic into infinities and NaN, which the report prints as asterisks or
// NaN. The front end and the Python package name them rather than pass them off as a result.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "export/unit_names.hpp"
#include "korva/export.hpp"
#include "model/methods.hpp"

namespace korva {
namespace {

// Walks the values; a place's name is made only for a value found (a maximal result holds some
// 82,000 numbers, nearly always all finite).
class Finder {
  public:
    // Keeps a reference to the caller's vector, which must outlive the Finder.
    explicit Finder(std::vector<NonFiniteValue>& found) : found_(found) {}

    // Sets the place reported by each later check until the next at(). A place_number of 0 means
    // the place has no number. at is the depth or tip movement that the row stands for.
    Finder& at(int method_id, const char* place, int place_number, int row, double at) {
        method_id_ = method_id;
        place_ = place;
        place_number_ = place_number;
        row_ = row;
        at_ = at;
        return *this;
    }
    // The place text is built only for a value that is not finite. For example, "t-z curve" with
    // place_number 3 gives "t-z curve 3".
    Finder& check(const char* quantity, double value) {
        if (!std::isfinite(value)) {
            std::string place(place_);
            if (place_number_ > 0) place += " " + std::to_string(place_number_);
            found_.push_back({method_id_, std::move(place), quantity, row_, at_});
        }
        return *this;
    }

  private:
    std::vector<NonFiniteValue>& found_;
    int method_id_ = 0;
    const char* place_ = "";
    int place_number_ = 0;
    int row_ = 0;
    double at_ = 0.0;
};

// Each point is reported by its 1-based index, with at = 0. The curve's depth is checked at every
// point, so a bad depth is found once per point. A curve with no points has nothing checked, not
// even its depth.
void curves(Finder& find, int method_id, const char* name, const std::vector<TzCurve>& list) {
    for (const TzCurve& c : list) {
        int point = 0;
        for (const CurvePoint& p : c.points) {
            find.at(method_id, name, c.number, ++point, 0.0)
                .check("depth", c.depth)
                .check("load_transfer", p.load)
                .check("movement", p.movement);
        }
    }
}

std::string number_text(double value) {
    char digits[32];
    // Shortest form that reads back to the same double. An infinity or NaN gives std::to_chars's
    // "inf" or "nan" text.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace

std::vector<NonFiniteValue> non_finite_values(const Result& result) {
    std::vector<NonFiniteValue> found;
    Finder find(found);
    for (const MethodCapacity& m : result.methods) {
        int k = 0;
        for (const CapacityRow& r : m.rows) {
            // For a capacity row, the place is the method's own name and the row is the 1-based
            // penetration. The length below ground is the row's position, even when that length is
            // itself not finite.
            find.at(m.id, m.name.c_str(), 0, ++k, r.length_below_ground)
                .check("length_below_ground", r.length_below_ground)
                .check("tip_depth", r.tip_depth)
                .check("skin_friction", r.skin_friction)
                .check(m.self_weight ? "self_weight" : "end_bearing", r.end_bearing)
                .check("ultimate_capacity", r.ultimate)
                .check("plug_length", r.plug_length)
                .check("unit_side_friction", r.unit_side_friction);
        }
    }
    const LoadSettlementResult& ls = result.load_settlement;
    // The transfer method's id is the method id of every load-settlement place. Verification
    // curves use 0.
    const int transfer = ls.transfer_method;
    int point = 0;
    for (const SettlementPoint& p : ls.curve) {
        find.at(transfer, "load-settlement", 0, ++point, p.tip_movement)
            .check("head_load", p.head_load)
            .check("head_movement", p.head_movement)
            .check("tip_load", p.tip_load)
            .check("tip_movement", p.tip_movement);
    }
    int number = 0;
    for (const LoadDistribution& d : ls.distributions) {
        find.at(transfer, "load distribution", 0, ++number, d.tip_movement)
            .check("tip_movement", d.tip_movement);
        for (const DistributionPoint& p : d.segments) {
            // Segment checks keep the distribution's at() context. A bad segment is therefore
            // reported under its distribution's number and tip movement.
            find.check("position_from_head", p.position)
                .check("load", p.load)
                .check("movement", p.movement);
        }
    }
    point = 0;
    for (const CurvePoint& p : ls.tip_curve) {
        find.at(transfer, "tip curve", 0, ++point, 0.0)
            .check("tip_load", p.load)
            .check("tip_movement", p.movement);
    }
    curves(find, transfer, "t-z curve", ls.layer_curves);
    curves(find, transfer, "analysis t-z curve", ls.node_curves);
    curves(find, 0, "verification curve", result.verification);
    return found;
}

// Groups consecutive findings that share a place into one line. The line shows the first finding's
// row and quantity, plus the group's size when it is more than one.
std::string non_finite_text(const Result& result) {
    const std::vector<NonFiniteValue> found = non_finite_values(result);
    const exporting::UnitNames units = exporting::unit_names(result);
    std::string text;
    for (std::size_t i = 0; i < found.size();) {
        const NonFiniteValue& first = found[i];
        std::size_t end = i + 1;
        while (end < found.size() && found[end].place == first.place) ++end;
        text += "  " + first.place;
        // A place is a load-settlement one if it contains "curve" or is one of the two fixed
        // names. Every other place came from a capacity row and is a method's name.
        const bool capacity_row = first.place.find("curve") == std::string::npos &&
                                  first.place != "load-settlement" &&
                                  first.place != "load distribution";
        // Only load-settlement places get a method name added, and only for an id inside the
        // method table. Verification's id 0 never does.
        if (!capacity_row && first.method_id >= 1 && first.method_id <= kMethodCountInTable) {
            text += " (";
            text += method_by_id(first.method_id).name;
            text += ')';
        }
        // For example, 3 bad values starting at penetration 12, at 24.5 below ground, read "
        // <name>, penetration 12 (24.5 <length unit> below ground): ultimate_capacity is not
        // finite (3 values in all)".
        if (capacity_row) {
            text += ", penetration " + std::to_string(first.row) + " (" + number_text(first.at) +
                    ' ' + units.length + " below ground)";
        } else if (first.place.find("curve") == std::string::npos) {
            text += ", tip movement " + std::to_string(first.row) + " (" + number_text(first.at) +
                    ' ' + units.movement + ')';
        } else {
            text += ", point " + std::to_string(first.row);
        }
        text += ": " + first.quantity + " is not finite";
        if (end - i > 1) text += " (" + std::to_string(end - i) + " values in all)";
        text += '\n';
        i = end;
    }
    return text;
}

}  // namespace korva
