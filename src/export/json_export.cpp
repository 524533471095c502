// The result as one JSON document (layout: docs/result-schema.md). Tables are stored by column
// (an object of equal-length arrays), which keeps the document compact and maps straight onto
// data frames; curves keep their load and movement arrays side by side.
//
// The document is written as it goes rather than built as a tree and then dumped: a maximal run
// has some 82,000 numbers, and a tree of them took four times as long as the run itself. The
// library does what is not trivial: every text (titles, messages, paths) is escaped by dumping
// it as a JSON string, the all-text objects (files, units, heading) are built as values and
// dumped, and an indented document is the compact one parsed and dumped again.
#include "export/text_file.hpp"
#include "export/unit_names.hpp"
#include "korva/export.hpp"

#if KORVA_HAVE_JSON
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace korva {
namespace exporting {
namespace {

// Members keep the documented order.
using Json = nlohmann::ordered_json;

// Texts of the input (titles, paths) are not guaranteed UTF-8: invalid bytes become U+FFFD
// rather than stopping the writer.
std::string dumped(const Json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes the document's punctuation: a comma before every member or element but the first.
class JsonOut {
  public:
    explicit JsonOut(TextOut& out) : out_(out) {}

    // Member names are the writer's own identifiers (plain ASCII): written as they are.
    JsonOut& key(std::string_view name) {
        separate();
        out_.put('"');
        out_.append(name);
        out_.append("\":");
        comma_ = false;
        return *this;
    }
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Shortest text that reads back to the same double. A whole number written without an
    // exponent would read back as an integer: ".0" keeps it a float. NaN and infinities have no
    // JSON form: null.
    void value(double number) {
        separate();
        char* at = out_.room(34);
        if (!std::isfinite(number)) {
            out_.append("null");
            return;
        }
        char* end = out_.digits(at, number);
        if (std::trunc(number) == number && std::find(at, end, 'e') == end) {
            *end++ = '.';
            *end++ = '0';
        }
        out_.advance(end);
    }
    void value(int number) {
        separate();
        out_.integer(number);
    }
    void value(bool flag) {
        separate();
        out_.append(flag ? "true" : "false");
    }
    void value(std::string_view text) { value_of(Json(text)); }
    void value(const std::string& text) { value_of(Json(text)); }
    void value(const char* text) { value_of(Json(text)); }
    void null() {
        separate();
        out_.append("null");
    }
    // A small value built by the library (an object of texts), dumped in place.
    void value_of(const Json& value) {
        separate();
        out_.append(dumped(value));
    }

    template <class T>
    JsonOut& member(std::string_view name, const T& x) {
        key(name);
        value(x);
        return *this;
    }
    // An array of one field of every element of `items`.
    template <class Items, class Get>
    JsonOut& column(std::string_view name, const Items& items, Get get) {
        key(name);
        begin_array();
        for (const auto& item : items) value(get(item));
        end_array();
        return *this;
    }
    template <class Items>
    JsonOut& array(std::string_view name, const Items& items) {
        return column(name, items, [](const auto& x) { return x; });
    }

  private:
    void separate() {
        if (comma_) out_.put(',');
        comma_ = true;
    }
    void open(char bracket) {
        separate();
        out_.put(bracket);
        comma_ = false;
    }
    void close(char bracket) {
        out_.put(bracket);
        comma_ = true;
    }

    TextOut& out_;
    bool comma_ = false;
};

Json files_json(const ResultFiles& f) {
    return {{"input", f.input}, {"report", f.report}, {"plot", f.plot}, {"cpt", f.cpt}};
}

Json heading_json(const ReportHeading& h) {
    return {{"version_label", h.version_label},
            {"lines", h.lines},
            {"input_name", h.input_name},
            {"report_name", h.report_name},
            {"plot_name", h.plot_name}};
}

Json units_json(const Result& r) {
    const UnitNames u = unit_names(r);
    return {{"system", r.units.system},
            {"length", u.length},
            {"small_length", u.small_length},
            {"force", u.force},
            {"stress", u.stress},
            {"movement", u.movement},
            {"load_transfer", u.transfer},
            {"unit_weight", u.unit_weight},
            {"report_labels",
             {{"length", r.units.length},
              {"small_length", r.units.small_length},
              {"force", r.units.force},
              {"stress", r.units.stress},
              {"density", r.units.density},
              {"area", r.units.area},
              {"modulus", r.units.modulus}}}};
}

void soil_point(JsonOut& j, const SoilPoint& p) {
    j.begin_object();
    j.member("depth", p.depth).member("type", p.type);
    j.member("effective_unit_weight", p.effective_unit_weight);
    j.member("friction_angle", p.friction_angle);
    j.member("undrained_shear_strength", p.undrained_shear_strength);
    j.member("cpt_qc", p.cpt_qc).array("columns", p.columns);
    j.end_object();
}

void echo_soil(JsonOut& j, const std::vector<EchoSoilPoint>& soil) {
    using P = EchoSoilPoint;
    j.key("soil").begin_object();
    j.column("depth", soil, [](const P& p) { return p.depth; });
    j.column("soil_type", soil, [](const P& p) { return p.soil_type; });
    j.column("earth_pressure_coef", soil, [](const P& p) { return p.earth_pressure_coef; });
    j.column("effective_unit_weight", soil, [](const P& p) { return p.effective_unit_weight; });
    j.column("friction_angle", soil, [](const P& p) { return p.friction_angle; });
    j.column("bearing_factor", soil, [](const P& p) { return p.bearing_factor; });
    j.column("max_unit_friction", soil, [](const P& p) { return p.max_unit_friction; });
    j.column("max_unit_bearing", soil, [](const P& p) { return p.max_unit_bearing; });
    j.column("friction_limit_unset", soil, [](const P& p) { return p.friction_limit_unset; });
    j.column("bearing_limit_unset", soil, [](const P& p) { return p.bearing_limit_unset; });
    j.column("undrained_shear_strength", soil,
             [](const P& p) { return p.undrained_shear_strength; });
    j.column("remolded_shear_strength", soil, [](const P& p) { return p.remolded_shear_strength; });
    j.column("blow_count", soil, [](const P& p) { return p.blow_count; });
    j.column("plasticity_index", soil, [](const P& p) { return p.plasticity_index; });
    j.column("cpt_qc", soil, [](const P& p) { return p.cpt_qc; });
    j.column("unit_skin_friction", soil, [](const P& p) { return p.unit_skin_friction; });
    j.column("unit_end_bearing", soil, [](const P& p) { return p.unit_end_bearing; });
    j.column("lrfd_friction_factor", soil, [](const P& p) { return p.lrfd_friction_factor; });
    j.column("lrfd_bearing_factor", soil, [](const P& p) { return p.lrfd_bearing_factor; });
    j.column("z_peak", soil, [](const P& p) { return p.z_peak; });
    j.column("t_residual", soil, [](const P& p) { return p.t_residual; });
    j.column("program_bearing_factor", soil, [](const P& p) { return p.program_bearing_factor; });
    j.column("fhwa_nq", soil, [](const P& p) { return p.fhwa_nq; });
    j.column("usace_nq", soil, [](const P& p) { return p.usace_nq; });
    j.end_object();
}

void echo_json(JsonOut& j, const InputEcho& e) {
    j.key("echo");
    if (!e.captured) return j.null();
    j.begin_object();
    j.key("title_lines").value_of(Json(e.title_lines));
    j.member("reduced_unit_values", e.reduced_unit_values);
    j.member("usace_critical_depth_option", e.usace_critical_depth_option);
    j.member("usace_critical_depth", e.usace_critical_depth);
    j.member("usace_long_pile", e.usace_long_pile);
    j.member("icp_clay_drained", e.icp_clay_drained);
    j.member("tension_factor", e.tension_factor).member("pile_perimeter", e.pile_perimeter);
    j.member("tip_area", e.tip_area).member("taper_angle", e.taper_angle);
    j.member("elastic_modulus", e.elastic_modulus);
    j.member("section_area_mode", e.section_area_mode).member("section_area", e.section_area);
    j.key("sections").begin_object();
    j.column("distance", e.sections, [](const EchoSectionRow& s) { return s.distance; });
    j.column("area", e.sections, [](const EchoSectionRow& s) { return s.area; });
    j.end_object();
    j.member("end_section_length", e.end_section_length);
    j.member("end_section_inside_diameter", e.end_section_inside_diameter);
    echo_soil(j, e.soil);
    j.end_object();
}

void input_json(JsonOut& j, const Result& r) {
    j.key("input");
    if (!r.input_read) return j.null();
    const InputSummary& in = r.input;
    j.begin_object();
    j.key("titles").value_of(Json(in.titles));
    j.member("pile_type", in.pile_type).member("end_condition", in.end_condition);
    j.member("pile_length", in.pile_length).member("stickup_length", in.stickup_length);
    j.member("embedded_length", in.embedded_length);
    j.member("outside_diameter", in.outside_diameter);
    j.member("inside_diameter", in.inside_diameter).member("batter_angle", in.batter_angle);
    j.member("zero_friction_length", in.zero_friction_length);
    j.member("water_table_depth", in.water_table_depth);
    j.member("soil_profile_depth", in.soil_profile_depth);
    j.member("length_increment", in.length_increment);
    j.key("soil").begin_array();
    for (const SoilPoint& p : in.soil) soil_point(j, p);
    j.end_array();
    j.key("cpt").begin_object();
    j.column("depth", in.cpt, [](const CptPoint& p) { return p.depth; });
    j.column("qc", in.cpt, [](const CptPoint& p) { return p.qc; });
    j.end_object();
    j.array("method_flags", in.method_flags).member("transfer_method", in.transfer_method);
    j.member("soil_table_option", in.soil_table_option).member("plug_option", in.plug_option);
    j.member("tension", in.tension);
    echo_json(j, in.echo);
    j.end_object();
}

void rows_json(JsonOut& j, const std::vector<CapacityRow>& rows) {
    using R = CapacityRow;
    j.key("rows").begin_object();
    j.column("length_below_ground", rows, [](const R& x) { return x.length_below_ground; });
    j.column("tip_depth", rows, [](const R& x) { return x.tip_depth; });
    j.column("skin_friction", rows, [](const R& x) { return x.skin_friction; });
    j.column("end_bearing", rows, [](const R& x) { return x.end_bearing; });
    j.column("ultimate_capacity", rows, [](const R& x) { return x.ultimate; });
    j.column("plugged", rows, [](const R& x) { return x.plugged; });
    j.column("plug_length", rows, [](const R& x) { return x.plug_length; });
    j.column("unit_side_friction", rows, [](const R& x) { return x.unit_side_friction; });
    j.end_object();
}

void methods_json(JsonOut& j, const Result& r) {
    j.key("methods").begin_array();
    for (const MethodCapacity& m : r.methods) {
        j.begin_object();
        j.member("id", m.id).member("name", m.name).member("title", m.title);
        j.member("pass", m.pass).member("cone_based", m.cone_based);
        j.member("printed", m.printed).member("self_weight", m.self_weight);
        j.member("plug_column", m.plug_column);
        rows_json(j, m.rows);
        j.end_object();
    }
    j.end_array();
}

void points_json(JsonOut& j, const std::vector<CurvePoint>& points) {
    j.column("load", points, [](const CurvePoint& p) { return p.load; });
    j.column("movement", points, [](const CurvePoint& p) { return p.movement; });
}

void curves_json(JsonOut& j, std::string_view name, const std::vector<TzCurve>& curves) {
    j.key(name).begin_array();
    for (const TzCurve& c : curves) {
        j.begin_object();
        j.member("number", c.number).member("depth", c.depth).member("in_range", c.in_range);
        points_json(j, c.points);
        j.end_object();
    }
    j.end_array();
}

void load_settlement_json(JsonOut& j, const LoadSettlementResult& ls) {
    using D = DistributionPoint;
    using S = SettlementPoint;
    j.key("load_settlement").begin_object();
    j.member("ran", ls.ran).member("transfer_method", ls.transfer_method);
    j.member("transfer_method_ran", ls.transfer_method_ran);
    curves_json(j, "layer_curves", ls.layer_curves);
    curves_json(j, "node_curves", ls.node_curves);
    j.key("tip_curve").begin_object();
    points_json(j, ls.tip_curve);
    j.end_object();
    j.key("distributions").begin_array();
    for (const LoadDistribution& d : ls.distributions) {
        j.begin_object();
        j.member("tip_movement", d.tip_movement);
        j.column("position", d.segments, [](const D& p) { return p.position; });
        j.column("load", d.segments, [](const D& p) { return p.load; });
        j.column("movement", d.segments, [](const D& p) { return p.movement; });
        j.end_object();
    }
    j.end_array();
    j.key("curve").begin_object();
    j.column("head_load", ls.curve, [](const S& p) { return p.head_load; });
    j.column("head_movement", ls.curve, [](const S& p) { return p.head_movement; });
    j.column("tip_load", ls.curve, [](const S& p) { return p.tip_load; });
    j.column("tip_movement", ls.curve, [](const S& p) { return p.tip_movement; });
    j.end_object();
    j.end_object();
}

void warnings_json(JsonOut& j, const Result& r) {
    j.key("warnings").begin_array();
    for (const ResultWarning& w : r.warnings) {
        j.begin_object();
        j.member("text", w.text).member("method_id", w.method_id);
        j.end_object();
    }
    j.end_array();
}

void document(TextOut& out, const Result& r) {
    JsonOut j(out);
    j.begin_object();
    j.member("schema", "korva-result").member("schema_version", kJsonSchemaVersion);
    j.member("status", r.status).member("completed", r.completed());
    j.member("stop_message", r.stop_message);
    j.key("files").value_of(files_json(r.files));
    j.key("heading").value_of(heading_json(r.heading));
    j.key("units").value_of(units_json(r));
    input_json(j, r);
    j.member("increment_count", r.increment_count).array("printed_rows", r.printed_rows);
    methods_json(j, r);
    warnings_json(j, r);
    load_settlement_json(j, r.load_settlement);
    curves_json(j, "verification", r.verification);
    j.end_object();
}

}  // namespace
}  // namespace exporting

std::string result_json(const Result& result, int indent) {
    try {
        exporting::TextOut out;
        exporting::document(out, result);
        if (indent < 0) return out.take();
        return exporting::Json::parse(out.take()).dump(indent);
    } catch (const std::exception&) {
        return {};  // out of memory: the caller reports the file as not written
    }
}

bool write_json_file(const Result& result, const std::filesystem::path& file, std::string* error) {
    try {
        auto fill = [&](exporting::TextOut& out) {
            exporting::document(out, result);
            out.put('\n');
        };
        return exporting::write_text_file(file, fill, error);
    } catch (const std::exception&) {
        if (error) *error = file.string() + ": cannot build the JSON document";
        return false;
    }
}

#else  // built without nlohmann-json: the other writers stay, JSON output says what is missing

namespace korva {

std::string result_json(const Result&, int) {
    return {};
}

bool write_json_file(const Result&, const std::filesystem::path& file, std::string* error) {
    if (error) {
        *error = file.string() +
                 ": this korva was built without JSON output (Debian: nlohmann-json3-dev)";
    }
    return false;
}

#endif
}  // namespace korva
