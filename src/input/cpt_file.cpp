/*
 * Reads a CPT profile through RecordReader: a count record of two integers, the second giving how
 * many (depth, cone resistance) records follow, each stored from index 1 in the model's tables.
 * Both entry points build a reader, one over a stream and one over text already in memory, and
 * share read_points, so they give the same results and messages.
 */
#include "input/cpt_file.hpp"

#include <array>
#include <string>

namespace korva {

namespace {

std::optional<InputError> read_points(RecordReader& reader, AnalysisModel& model,
                                      std::optional<std::string>* unread) {
    std::array<FieldValue, 2> values{};
    constexpr std::string_view kCount = "the number of CPT points";
    const std::array<FieldSpec, 2> count_fields = {
        FieldSpec{FieldKind::Integer, "the first value of the CPT count record"},
        FieldSpec{FieldKind::Integer, kCount}};
    if (auto error = reader.read_record("the CPT count record", count_fields, values)) return error;
    // The count is checked against 0 and kMaxCptPoints before it is stored, so a negative or
    // oversized count ends the read with the model's count unchanged.
    if (auto error = check_count(reader, values[1], kCount, kMaxCptPoints)) return error;
    model.cpt_table_count = values[1].integer;

    // Points fill indices 1 to count; index 0 is never written.
    for (int j = 1; j <= model.cpt_table_count; ++j) {
        const std::array<FieldSpec, 2> point_fields = {
            FieldSpec{FieldKind::Real, Name("the depth", " of CPT point ", j)},
            FieldSpec{FieldKind::Real, Name("the cone resistance", " of CPT point ", j)}};
        if (auto error = reader.read_record(Name("CPT point ", j), point_fields, values)) {
            return error;
        }
        model.cpt_table_depth[j] = values[0].real;
        model.cpt_table_qc[j] = values[1].real;
    }
    // Equal depths keep the table ascending; only a depth smaller than the point before clears the
    // flag, and a count of 0 or 1 leaves it true.
    model.cpt_table_ascending = true;
    for (int j = 2; j <= model.cpt_table_count; ++j) {
        if (model.cpt_table_depth[j] < model.cpt_table_depth[j - 1]) {
            model.cpt_table_ascending = false;
        }
    }
    // Making the note reads on to the first non-blank line past the records, so it is done only
    // when the caller asks for it.
    if (unread) *unread = reader.unread_line_note();
    return std::nullopt;
}

}  // namespace

std::optional<InputError> read_cpt_file(std::istream& in, std::string_view file_name,
                                        AnalysisModel& model, std::optional<std::string>* unread) {
    RecordReader reader(in, file_name);
    return read_points(reader, model, unread);
}

std::optional<InputError> read_cpt_file(InputText text, std::string_view file_name,
                                        AnalysisModel& model, std::optional<std::string>* unread) {
    RecordReader reader(text, file_name);
    return read_points(reader, model, unread);
}

}  // namespace korva
