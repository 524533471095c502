/*
 * Reads a BRO CPT XML document with expat and fills a ConeTest from one of its CPT_O elements. The
 * element handlers share a Document that is passed to them as user data. It holds the path of open
 * elements, the character data of the innermost element, counters of open cptResult and
 * deliveredVerticalPosition elements, and one BroTest per CPT_O. After parsing, choose_test picks
 * a test by broId or by "#n" position. decode_values then splits that test's values text into
 * blocks and appends one RawPoint per block. The first error is kept, and it stops the parser.
 */
#include "cpt_import/bro_xml_reader.hpp"

#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cpt_import/text_scan.hpp"

namespace korva::cpt_import {

namespace {

// Compared exactly with the decoded values; a point with either value equal to it is flagged
// missing, not dropped here.
constexpr double kBroMissing = -999999.0;
constexpr double kKilopascalsPerMegapascal = 1000.0;

// One child of a "parameters" element, kept in document order; present is true for "ja".
struct Parameter {
    std::string name;
    bool present = false;
};

// One CPT_O element as found in the document; the values are decoded once a test is chosen.
struct BroTest {
    std::string id;
    int line = 0;
    std::vector<Parameter> parameters;
    // These defaults stay until a TextEncoding inside a cptResult replaces them.
    char decimal = '.';
    char token = ',';
    char block = ';';
    // Raw text of the first values element inside a cptResult; values_line is the line where that
    // element opens, from which block lines are counted.
    std::string values;
    int values_line = 0;
    bool has_values = false;
    // Stays unset when no offset appears inside a deliveredVerticalPosition.
    std::optional<double> offset;
    std::string datum;
};

struct Document {
    XML_Parser parser = nullptr;
    std::string file_name;
    std::vector<std::string> path;  // local names of the open elements
    std::string text;               // character data of the innermost element
    std::vector<BroTest> tests;
    bool in_test = false;
    // How many cptResult and deliveredVerticalPosition elements are open: counted as they open
    // and close, so that a deeply nested document costs no scan of the open elements.
    int open_results = 0;
    int open_positions = 0;
    std::optional<InputError> error;

    int line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser)); }
    // Only the first message is kept; stopping the parser makes XML_Parse fail, and parse_document
    // then keeps this message over expat's own.
    void fail(int at, const std::string& what) {
        if (!error) error = InputError{file_name + ":" + std::to_string(at) + ": " + what};
        XML_StopParser(parser, XML_FALSE);
    }
    // The element enclosing the innermost one, or empty at the root; end_in_test uses it to
    // recognise parameter flags by their parent "parameters".
    std::string_view parent() const {
        return path.size() >= 2 ? std::string_view(path[path.size() - 2]) : std::string_view();
    }
};

// The parser is created with namespace processing: a name arrives as "uri|local".
std::string local_name(const XML_Char* name) {
    // For example, "uri|values" gives "values"; a name without a bar is returned whole.
    const std::string_view n(name);
    const std::size_t bar = n.rfind('|');
    return std::string(bar == std::string_view::npos ? n : n.substr(bar + 1));
}

// Expat passes attributes as alternating names and values ending in a null. Unknown attributes are
// skipped. A separator that is not exactly one character fails, and the remaining attributes are
// not read.
void read_encoding(Document& doc, const XML_Char** attributes) {
    BroTest& test = doc.tests.back();
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        const std::string name = local_name(attributes[i]);
        char* target = name == "decimalSeparator" ? &test.decimal
                       : name == "tokenSeparator" ? &test.token
                       : name == "blockSeparator" ? &test.block
                                                  : nullptr;
        if (target == nullptr) continue;
        const std::string_view value(attributes[i + 1]);
        if (value.size() != 1) {
            doc.fail(doc.line(),
                     "expected one character in " + escaped(name) + ", found " + quoted(value));
            return;
        }
        *target = value[0];
    }
}

// The counters are raised before the CPT_O test, so an element counts itself while open. Clearing
// the text makes it collect only this element's own characters.
void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& doc = *static_cast<Document*>(data);
    doc.path.push_back(local_name(name));
    doc.text.clear();
    const std::string& local = doc.path.back();
    doc.open_results += local == "cptResult" ? 1 : 0;
    doc.open_positions += local == "deliveredVerticalPosition" ? 1 : 0;
    if (local == "CPT_O") {
        doc.tests.emplace_back();
        // The line of the CPT_O start tag is the one reported for errors about the whole test.
        doc.tests.back().line = doc.line();
        doc.in_test = true;
    } else if (doc.in_test && local == "TextEncoding" && doc.open_results > 0) {
        read_encoding(doc, attributes);
    } else if (doc.in_test && local == "values" && doc.open_results > 0) {
        doc.tests.back().values_line = doc.line();
    }
}

// Expat may deliver one element's text in several pieces, so they are appended.
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    static_cast<Document*>(data)->text.append(text, static_cast<std::size_t>(length));
}

// Called at every end tag inside a CPT_O, with the local name of the closing element and its
// trimmed text. Any element directly under "parameters" becomes a flag, so the order of the flags
// is the order of the elements. Only the first broId is kept.
void end_in_test(Document& doc, const std::string& local) {
    BroTest& test = doc.tests.back();
    const std::string_view text = trim(doc.text);
    if (doc.parent() == "parameters") {
        if (text != "ja" && text != "nee") {
            doc.fail(doc.line(), "expected ja or nee for the parameter " + escaped(local) +
                                     ", found " + quoted(text));
            return;
        }
        test.parameters.push_back({local, text == "ja"});
    } else if (local == "broId" && test.id.empty()) {
        test.id = std::string(text);
    } else if (local == "values" && doc.open_results > 0 && !test.has_values) {
        // The untrimmed text is moved, since block line numbers depend on its leading newlines;
        // on_end clears doc.text right after anyway.
        test.values = std::move(doc.text);
        test.has_values = true;
    } else if (local == "offset" && doc.open_positions > 0) {
        test.offset = parse_number(text);
        if (!test.offset)
            doc.fail(doc.line(), "expected a number for the offset, found " + quoted(text));
    } else if (local == "verticalDatum" && doc.open_positions > 0) {
        test.datum = std::string(text);
    } else if (local == "CPT_O") {
        doc.in_test = false;
    }
}

// end_in_test runs before the counters drop and the path is popped. This way a closing values
// element still sees its cptResult as open, and parent() still names the element that encloses it.
void XMLCALL on_end(void* data, const XML_Char* /*name*/) {
    auto& doc = *static_cast<Document*>(data);
    if (doc.in_test) end_in_test(doc, doc.path.back());
    doc.open_results -= doc.path.back() == "cptResult" ? 1 : 0;
    doc.open_positions -= doc.path.back() == "deliveredVerticalPosition" ? 1 : 0;
    doc.path.pop_back();
    doc.text.clear();
}

// XML_Parse takes an int length, so the text is fed in 1 MiB chunks, and the last chunk is marked
// final. The loop runs at least once, so even an empty text gets one final call.
std::optional<InputError> parse_document(std::string_view text, Document& doc) {
    doc.parser = XML_ParserCreateNS(nullptr, '|');
    if (doc.parser == nullptr) return InputError{doc.file_name + ":1: out of memory for XML"};
    XML_SetUserData(doc.parser, &doc);
    XML_SetElementHandler(doc.parser, on_start, on_end);
    XML_SetCharacterDataHandler(doc.parser, on_text);
    constexpr std::size_t kChunk = 1 << 20;
    bool ok = true;
    do {
        const std::size_t n = std::min(kChunk, text.size());
        const bool last = n == text.size();
        ok = XML_Parse(doc.parser, text.data(), static_cast<int>(n), last ? 1 : 0) == XML_STATUS_OK;
        text.remove_prefix(n);
    } while (ok && !text.empty());
    // An error set by fail() takes precedence over expat's report of the stop.
    if (!ok && !doc.error) {
        doc.error = InputError{doc.file_name + ":" + std::to_string(doc.line()) +
                               ": expected well-formed XML, found an error: " +
                               XML_ErrorString(XML_GetErrorCode(doc.parser))};
    }
    XML_ParserFree(doc.parser);
    doc.parser = nullptr;
    return doc.error;
}

InputError error_at(std::string_view file_name, int line, const std::string& what) {
    return InputError{std::string(file_name) + ":" + std::to_string(line) + ": " + what};
}

// "#2": the second CPT_O of the document.
std::optional<std::size_t> position_of(std::string_view test_id) {
    if (!test_id.starts_with('#')) return std::nullopt;
    const auto n = parse_integer(test_id.substr(1));
    if (!n || *n < 1) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

// Without a position, each test whose broId matches is recorded, or every test when test_id is
// empty, and chosen ends at the last match. Exactly one match succeeds. For example, with two
// tests and no --test, the error lists both names; "#3" with two tests asks for #1 to #2.
std::optional<InputError> choose_test(const std::vector<BroTest>& tests, std::string_view file_name,
                                      int last_line, const ReadOptions& options,
                                      const BroTest*& chosen) {
    if (tests.empty()) {
        return error_at(file_name, last_line, "expected a CPT_O element, found none");
    }
    std::vector<std::string> names;
    std::vector<std::string> positions;  // of the tests with the chosen broId
    names.reserve(tests.size());
    const auto position = position_of(options.test_id);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        names.push_back(tests[i].id);
        if (!position && (options.test_id.empty() || options.test_id == tests[i].id)) {
            chosen = &tests[i];
            positions.push_back("#" + std::to_string(i + 1));
        }
    }
    const int line = tests.front().line;
    const std::string count = std::to_string(tests.size());
    if (position) {
        if (*position <= tests.size()) {
            chosen = &tests[*position - 1];
            return std::nullopt;
        }
        return error_at(
            file_name, line,
            "expected a test position from #1 to #" + count + ", found " + quoted(options.test_id));
    }
    if (positions.size() == 1) return std::nullopt;
    if (options.test_id.empty()) {
        return error_at(file_name, line,
                        "expected one cone test, found " + count + " (" + listed_names(names) +
                            "); choose one with --test (a broId, or a position: '#1')");
    }
    if (positions.size() > 1) {
        return error_at(file_name, line,
                        "expected one test with the broId " + quoted(options.test_id) + ", found " +
                            std::to_string(positions.size()) + " (" + listed_names(positions) +
                            "); choose one by its position with --test");
    }
    return error_at(file_name, line,
                    "expected the test " + quoted(options.test_id) + ", found " + count + " (" +
                        listed_names(names) + ")");
}

std::size_t flagged_count(const BroTest& test) {
    return static_cast<std::size_t>(std::count_if(test.parameters.begin(), test.parameters.end(),
                                                  [](const Parameter& p) { return p.present; }));
}

// Position of a present parameter among the values of a block of `count` values: either every
// listed parameter has a value, or only those flagged "ja" have.
std::size_t value_index(const BroTest& test, std::string_view name, std::size_t count) {
    std::size_t index = 0;
    for (const Parameter& p : test.parameters) {
        if (p.name == name) break;
        if (count == test.parameters.size() || p.present) ++index;
    }
    return index;
}

int newlines(std::string_view s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// When every parameter is flagged, all equals flagged, and both pairs of positions agree.
struct Layout {
    std::size_t all = 0;      // values in a block when every parameter has one
    std::size_t flagged = 0;  // values in a block when only the flagged ones have
    // Positions of the depth and the cone resistance in a block of either size, found once.
    std::size_t depth_in_all = 0, depth_in_flagged = 0;
    std::size_t qc_in_all = 0, qc_in_flagged = 0;
};

// One block: its values, the depth and the cone resistance (MPa) taken from their positions.
std::optional<InputError> decode_block(const BroTest& test, const Layout& layout,
                                       std::string_view block, int line, std::string_view file_name,
                                       ConeTest& out) {
    const std::vector<std::string_view> tokens = split_fields(block, test.token);
    // The block size alone decides which layout applies.
    if (tokens.size() != layout.all && tokens.size() != layout.flagged) {
        return error_at(file_name, line,
                        "expected " + std::to_string(layout.flagged) +
                            " values (the parameters "
                            "flagged ja) or " +
                            std::to_string(layout.all) + " in a block, found " +
                            std::to_string(tokens.size()));
    }
    std::vector<double> values(tokens.size());
    std::string number;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        number.assign(tokens[k]);
        // With decimal ',' the token "1,25" reads as 1.25; this needs the token separator to be a
        // different character.
        if (test.decimal != '.') std::replace(number.begin(), number.end(), test.decimal, '.');
        const auto value = parse_number(number);
        if (!value) {
            return error_at(file_name, line,
                            "expected a number as value " + std::to_string(k + 1) +
                                " of a block, found " + quoted(tokens[k]));
        }
        values[k] = *value;
    }
    RawPoint point;
    point.line = line;
    const bool all = tokens.size() == layout.all;
    point.depth_m = values[all ? layout.depth_in_all : layout.depth_in_flagged];
    point.qc_kpa = values[all ? layout.qc_in_all : layout.qc_in_flagged];
    // The missing marker is checked in MPa, before scaling; a missing point is still appended,
    // carrying its flag.
    point.missing = point.depth_m == kBroMissing || point.qc_kpa == kBroMissing;
    point.qc_kpa *= kKilopascalsPerMegapascal;
    out.rows.push_back(point);
    return std::nullopt;
}

std::optional<InputError> decode_values(const BroTest& test, std::string_view file_name,
                                        std::string_view depth_name, ConeTest& out) {
    for (std::string_view name : {depth_name, std::string_view("coneResistance")}) {
        const auto it = std::find_if(test.parameters.begin(), test.parameters.end(),
                                     [&](const Parameter& p) { return p.name == name; });
        if (it == test.parameters.end() || !it->present) {
            return error_at(file_name, test.line,
                            "expected the parameter " + std::string(name) + " flagged ja");
        }
    }
    if (!test.has_values) {
        return error_at(file_name, test.line, "expected a cptResult with its values, found none");
    }
    Layout layout;
    layout.all = test.parameters.size();
    layout.flagged = flagged_count(test);
    layout.depth_in_all = value_index(test, depth_name, layout.all);
    layout.depth_in_flagged = value_index(test, depth_name, layout.flagged);
    layout.qc_in_all = value_index(test, "coneResistance", layout.all);
    layout.qc_in_flagged = value_index(test, "coneResistance", layout.flagged);
    std::string_view rest = test.values;
    int line = test.values_line;
    for (;;) {
        const std::size_t end = rest.find(test.block);
        const std::string_view raw = rest.substr(0, end);
        const std::size_t lead = raw.find_first_not_of(" \t\r\n");
        if (lead != std::string_view::npos) {
            // A block's line is the line where its first non-blank character falls, not where the
            // previous separator was.
            const int at = line + newlines(raw.substr(0, lead));
            if (auto e = decode_block(test, layout, trim(raw), at, file_name, out)) return e;
        }
        line += newlines(raw);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    out.end_line = line;
    return std::nullopt;
}

}  // namespace

std::optional<InputError> read_bro_xml(std::string_view text, std::string_view file_name,
                                       const ReadOptions& options, ConeTest& test) {
    // The test is reset first, so after an error it holds at most what was filled before the
    // failure.
    test = ConeTest{};
    Document doc;
    doc.file_name = std::string(file_name);
    if (auto e = parse_document(text, doc)) return e;
    const BroTest* chosen = nullptr;
    // With no CPT_O, the error points at the last line of the text.
    const int last_line = 1 + newlines(text);
    if (auto e = choose_test(doc.tests, file_name, last_line, options, chosen)) return e;
    test.id = chosen->id;
    test.surface_level_m = chosen->offset;
    test.datum = chosen->datum;
    const bool corrected = options.depth == DepthKind::Corrected;
    // Corrected depth reads the "depth" column; otherwise penetrationLength is used.
    return decode_values(*chosen, file_name, corrected ? "depth" : "penetrationLength", test);
}

}  // namespace korva::cpt_import
