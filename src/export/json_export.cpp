// The result as one JSON document (layout: docs/result-schema.md). Tables are stored by column
// (an object of equal-length arrays), which keeps the document compact and maps straight onto
// data frames; curves keep their load and movement arrays side by side.
#include "export/text_file.hpp"
#include "export/unit_names.hpp"
#include "korva/export.hpp"

#if KORVA_HAVE_JSON
#include <nlohmann/json.hpp>

namespace korva {
namespace exporting {
namespace {

// Members keep the documented order.
using Json = nlohmann::ordered_json;

template <class Row, class Get>
Json column(const std::vector<Row>& rows, Get get) {
    Json::array_t values;
    values.reserve(rows.size());
    for (const Row& row : rows) values.emplace_back(get(row));
    return Json(std::move(values));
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

Json soil_point_json(const SoilPoint& p) {
    return {{"depth", p.depth},
            {"type", p.type},
            {"effective_unit_weight", p.effective_unit_weight},
            {"friction_angle", p.friction_angle},
            {"undrained_shear_strength", p.undrained_shear_strength},
            {"cpt_qc", p.cpt_qc},
            {"columns", p.columns}};
}

Json input_json(const Result& r) {
    if (!r.input_read) return nullptr;
    const InputSummary& in = r.input;
    Json soil = Json::array();
    for (const SoilPoint& p : in.soil) soil.push_back(soil_point_json(p));
    return {{"titles", in.titles},
            {"pile_type", in.pile_type},
            {"end_condition", in.end_condition},
            {"pile_length", in.pile_length},
            {"stickup_length", in.stickup_length},
            {"embedded_length", in.embedded_length},
            {"outside_diameter", in.outside_diameter},
            {"inside_diameter", in.inside_diameter},
            {"batter_angle", in.batter_angle},
            {"zero_friction_length", in.zero_friction_length},
            {"water_table_depth", in.water_table_depth},
            {"soil_profile_depth", in.soil_profile_depth},
            {"length_increment", in.length_increment},
            {"soil", std::move(soil)},
            {"cpt",
             {{"depth", column(in.cpt, [](const CptPoint& p) { return p.depth; })},
              {"qc", column(in.cpt, [](const CptPoint& p) { return p.qc; })}}},
            {"method_flags", in.method_flags},
            {"transfer_method", in.transfer_method},
            {"soil_table_option", in.soil_table_option},
            {"plug_option", in.plug_option},
            {"tension", in.tension}};
}

Json rows_json(const std::vector<CapacityRow>& rows) {
    using R = CapacityRow;
    return {{"length_below_ground", column(rows, [](const R& x) { return x.length_below_ground; })},
            {"tip_depth", column(rows, [](const R& x) { return x.tip_depth; })},
            {"skin_friction", column(rows, [](const R& x) { return x.skin_friction; })},
            {"end_bearing", column(rows, [](const R& x) { return x.end_bearing; })},
            {"ultimate_capacity", column(rows, [](const R& x) { return x.ultimate; })},
            {"plugged", column(rows, [](const R& x) { return x.plugged; })},
            {"plug_length", column(rows, [](const R& x) { return x.plug_length; })},
            {"unit_side_friction", column(rows, [](const R& x) { return x.unit_side_friction; })}};
}

Json methods_json(const Result& r) {
    Json methods = Json::array();
    for (const MethodCapacity& m : r.methods) {
        methods.push_back({{"id", m.id},
                           {"name", m.name},
                           {"title", m.title},
                           {"pass", m.pass},
                           {"cone_based", m.cone_based},
                           {"printed", m.printed},
                           {"self_weight", m.self_weight},
                           {"plug_column", m.plug_column},
                           {"rows", rows_json(m.rows)}});
    }
    return methods;
}

Json points_json(const std::vector<CurvePoint>& points) {
    return {{"load", column(points, [](const CurvePoint& p) { return p.load; })},
            {"movement", column(points, [](const CurvePoint& p) { return p.movement; })}};
}

Json curves_json(const std::vector<TzCurve>& curves) {
    Json list = Json::array();
    for (const TzCurve& c : curves) {
        Json curve = {{"number", c.number}, {"depth", c.depth}, {"in_range", c.in_range}};
        curve.update(points_json(c.points));
        list.push_back(std::move(curve));
    }
    return list;
}

Json load_settlement_json(const LoadSettlementResult& ls) {
    using D = DistributionPoint;
    using S = SettlementPoint;
    Json distributions = Json::array();
    for (const LoadDistribution& d : ls.distributions) {
        distributions.push_back(
            {{"tip_movement", d.tip_movement},
             {"position", column(d.segments, [](const D& p) { return p.position; })},
             {"load", column(d.segments, [](const D& p) { return p.load; })},
             {"movement", column(d.segments, [](const D& p) { return p.movement; })}});
    }
    return {{"ran", ls.ran},
            {"transfer_method", ls.transfer_method},
            {"transfer_method_ran", ls.transfer_method_ran},
            {"layer_curves", curves_json(ls.layer_curves)},
            {"node_curves", curves_json(ls.node_curves)},
            {"tip_curve", points_json(ls.tip_curve)},
            {"distributions", std::move(distributions)},
            {"curve",
             {{"head_load", column(ls.curve, [](const S& p) { return p.head_load; })},
              {"head_movement", column(ls.curve, [](const S& p) { return p.head_movement; })},
              {"tip_load", column(ls.curve, [](const S& p) { return p.tip_load; })},
              {"tip_movement", column(ls.curve, [](const S& p) { return p.tip_movement; })}}}};
}

Json warnings_json(const Result& r) {
    Json list = Json::array();
    for (const ResultWarning& w : r.warnings) {
        list.push_back({{"text", w.text}, {"method_id", w.method_id}});
    }
    return list;
}

Json document(const Result& r) {
    return {{"schema", "korva-result"},
            {"schema_version", kJsonSchemaVersion},
            {"status", r.status},
            {"completed", r.completed()},
            {"stop_message", r.stop_message},
            {"files",
             {{"input", r.files.input},
              {"report", r.files.report},
              {"plot", r.files.plot},
              {"cpt", r.files.cpt}}},
            {"units", units_json(r)},
            {"input", input_json(r)},
            {"increment_count", r.increment_count},
            {"printed_rows", r.printed_rows},
            {"methods", methods_json(r)},
            {"warnings", warnings_json(r)},
            {"load_settlement", load_settlement_json(r.load_settlement)},
            {"verification", curves_json(r.verification)}};
}

}  // namespace
}  // namespace exporting

std::string result_json(const Result& result, int indent) {
    try {
        // Texts of the input (titles, paths) are not guaranteed UTF-8: invalid bytes become
        // U+FFFD rather than stopping the writer.
        return exporting::document(result).dump(indent, ' ', false,
                                                nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};  // out of memory: the caller reports the file as not written
    }
}

bool write_json_file(const Result& result, const std::filesystem::path& file, std::string* error) {
    std::string text = result_json(result, -1);
    if (text.empty()) {
        if (error) *error = file.string() + ": cannot build the JSON document";
        return false;
    }
    text.push_back('\n');
    return exporting::write_text_file(file, text, error);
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
