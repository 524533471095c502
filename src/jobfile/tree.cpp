/*
 * Builds, reads and writes the job-file tree: factories and lookup for Node, a JSON reader that
 * fills a Node tree and records the line of each value, and writers that turn a tree back into
 * JSON or TOML text. parse_json hands the text to a JsonReader whose value method dispatches to
 * object, array, string and number. These share one position and one line counter, and the first
 * error found goes into the caller's SyntaxError. The writers share scalar and quote for leaf
 * values. write_json recurses through json_value, while write_toml writes the root's plain keys
 * first and then its tables as sections, because TOML gives a key after a header to that section.
 */
#include "jobfile/tree.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace korva::jobfile {

// Writes one to four bytes, depending on the size of the code point; for example U+00E9 becomes
// 0xC3 0xA9 (0xC0 | 3, then 0x80 | 0x29). Callers must keep cp at most 0x10FFFF; the JSON reader's
// surrogate arithmetic cannot go above that.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A default Node already has the kind table, so no field needs setting.
Node Node::table() {
    return Node();
}

Node Node::array() {
    Node n;
    n.kind = Kind::array;
    return n;
}

Node Node::of_string(std::string value) {
    Node n;
    n.kind = Kind::string;
    n.text = std::move(value);
    return n;
}

Node Node::of_integer(std::int64_t value) {
    Node n;
    n.kind = Kind::integer;
    n.integer = value;
    return n;
}

Node Node::of_real(double value) {
    Node n;
    n.kind = Kind::real;
    n.real = value;
    return n;
}

Node Node::of_boolean(bool value) {
    Node n;
    n.kind = Kind::boolean;
    n.boolean = value;
    return n;
}

// A linear scan that returns the first member with this key, or nullptr. Each lookup costs time in
// proportion to the table's size, which is why kMaxTableMembers limits tables.
const Node* Node::find(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) return &value;
    }
    return nullptr;
}

// The note is stored on the value, and the TOML writers print it after that value. The returned
// reference points into members, so it stays valid only until the next add to this table.
Node& Node::add(std::string key, Node value, std::string note) {
    value.comment = std::move(note);
    members.push_back(Member{std::move(key), std::move(value)});
    return members.back().value;
}

// Fixed notation with no precision argument gives the shortest digits that read back as the same
// double. Outside that range, the plain to_chars form picks the shorter of fixed and scientific;
// for example 2.9e-7 comes out as "2.9e-07".
std::string number_text(double value) {
    char buffer[400];
    const double size = std::fabs(value);
    // Plain digits unless the number is very large or very small: 29000000 rather than 2.9e+07.
    const auto result =
        size < 1e15 && (size >= 1e-5 || size == 0.0)
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Marks the text as a real, so 24.0 is written as "24.0" and reads back as a real, not an
    // integer. The 'n' catches "inf" and "nan", which must not gain a suffix.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

namespace {

// A recursive-descent JSON reader that counts lines as it goes.
class JsonReader {
  public:
    // The reader keeps a view of the text and a reference to the error, so both must outlive it.
    // Only the first error found is kept, because each failure ends the parse.
    JsonReader(std::string_view text, SyntaxError& error) : text_(text), error_(error) {}

    // The root is parsed at depth 0. After the root value, only blanks may follow.
    std::optional<Node> document() {
        // A UTF-8 byte order mark at the start is skipped, not taken as text.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        skip_blanks();
        Node root;
        if (!value(root, 0)) return std::nullopt;
        skip_blanks();
        if (pos_ < text_.size()) return fail("unexpected text after the end of the document");
        // This is reported at the root's own line, not at the end of the file where the reader has
        // stopped.
        if (root.kind != Node::Kind::table) {
            error_ = {root.line, "the document must be an object ({ ... })"};
            return std::nullopt;
        }
        return root;
    }

  private:
    // Both helpers record the error at the current line. They differ only in their return type, so
    // that optional-returning and bool-returning callers can each write "return fail(...)".
    std::nullopt_t fail(std::string what) {
        error_ = {line_, std::move(what)};
        return std::nullopt;
    }
    bool failed(std::string what) {
        error_ = {line_, std::move(what)};
        return false;
    }

    // Only space, tab, CR and LF count as blanks. Each LF moves the line counter, and every line
    // number in nodes and errors comes from this count.
    void skip_blanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // The depth limit of 64 keeps deeply nested input from exhausting the stack. The first
    // character picks the kind of value, and a leading '-' or digit always goes to number.
    bool value(Node& node, int depth) {
        if (depth > 64) return failed("nested too deeply");
        if (pos_ >= text_.size()) return failed("expected a value, found the end of the file");
        // Set before parsing, so a table or array records the line where it opens.
        node.line = line_;
        const char c = text_[pos_];
        if (c == '{') return object(node, depth);
        if (c == '[') return array(node, depth);
        if (c == '"') {
            node.kind = Node::Kind::string;
            return string(node.text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(node);
        // Only the keyword is matched. Whatever follows is checked by the caller, which expects a
        // separator or a closing bracket.
        for (const auto& [word, truth] : {std::pair{"true", true}, std::pair{"false", false}}) {
            if (text_.substr(pos_, std::string_view(word).size()) == word) {
                pos_ += std::string_view(word).size();
                node.kind = Node::Kind::boolean;
                node.boolean = truth;
                return true;
            }
        }
        // JSON null has no Node kind, so it is refused with a message of its own rather than the
        // generic one.
        if (text_.substr(pos_, 4) == "null") {
            return failed("null is not a value of a job file; leave the field out");
        }
        return failed(std::string("expected a value, found '") + c + "'");
    }

    // Called with pos_ on '{'. An empty object is accepted at once, but a trailing comma before
    // '}' is not, because after a comma a quoted name is required.
    bool object(Node& node, int depth) {
        node.kind = Node::Kind::table;
        ++pos_;
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skip_blanks();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                return failed("expected a member name in double quotes");
            }
            // Taken before the name is read, so the error messages and the member's line point at
            // the key.
            const int key_line = line_;
            std::string key;
            if (!string(key)) return false;
            // A duplicate key is an error, not an override; this relies on find returning any
            // earlier member of the same name.
            if (node.find(key) != nullptr) {
                error_ = {key_line, "\"" + key + "\" is given twice"};
                return false;
            }
            // Checked before the value is parsed, so the 257th key fails at its own line.
            if (node.members.size() >= kMaxTableMembers) {
                error_ = {key_line, "more than " + std::to_string(kMaxTableMembers) +
                                        " members in one object"};
                return false;
            }
            skip_blanks();
            if (pos_ >= text_.size() || text_[pos_] != ':') return failed("expected ':'");
            ++pos_;
            skip_blanks();
            Node member;
            if (!value(member, depth + 1)) return false;
            // The member's line is the line of its key, which overrides the line value() set, for
            // example where the value starts on a later line.
            member.line = key_line;
            node.members.push_back(Node::Member{std::move(key), std::move(member)});
            skip_blanks();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return failed("expected ',' or '}'");
        }
    }

    // Called with pos_ on '['. As with objects, a trailing comma fails, because value() then meets
    // ']'.
    bool array(Node& node, int depth) {
        node.kind = Node::Kind::array;
        ++pos_;
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skip_blanks();
            // Checked before each item, so the reader fails when it reaches item number 10001.
            if (node.items.size() >= kMaxListItems) {
                return failed("more than " + std::to_string(kMaxListItems) + " items in one array");
            }
            Node item;
            if (!value(item, depth + 1)) return false;
            node.items.push_back(std::move(item));
            skip_blanks();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return failed("expected ',' or ']'");
        }
    }

    // Reads exactly four hex digits. The ptr check rejects input such as "12g4", where from_chars
    // would stop after two digits.
    bool hex4(std::uint32_t& cp) {
        if (pos_ + 4 > text_.size()) return failed("a \\u escape needs four hex digits");
        const auto result = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, cp, 16);
        if (result.ec != std::errc() || result.ptr != text_.data() + pos_ + 4) {
            return failed("a \\u escape needs four hex digits");
        }
        pos_ += 4;
        return true;
    }

    // Called with pos_ on the opening quote, and leaves pos_ after the closing one. Bytes of 0x80
    // and above are copied as they are, and escapes are decoded into out.
    bool string(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            // JSON does not allow raw control bytes, including a line end, inside a string, so a
            // missing closing quote is caught on its own line.
            if (static_cast<unsigned char>(c) < 0x20) {
                return failed("a control character (a line end?) inside a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unclosed string.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        std::uint32_t low = 0;
                        if (text_.substr(pos_, 2) != "\\u") return failed("a lone surrogate");
                        pos_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return failed("a lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return failed("a lone surrogate");
                    }
                    append_utf8(out, cp);
                    break;
                }
                default:
                    return failed(std::string("an unknown escape \\") + e);
            }
        }
        return failed("a string without its closing quote");
    }

    // Scans the JSON number grammar by hand with p before converting anything, so that from_chars
    // only sees a checked span. pos_ moves only once the span is known.
    bool number(Node& node) {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        const auto digits = [&] {
            const std::size_t from = p;
            while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
            return p > from;
        };
        bool integral = true;
        // value() has already checked that pos_ is inside the text and starts a number, so this
        // index is in range.
        if (text_[p] == '-') ++p;
        // A leading zero stands alone. In "012" the number ends after the 0, and the "12" is then
        // rejected by the caller.
        if (p < text_.size() && text_[p] == '0') {
            ++p;
        } else if (!digits()) {
            return failed("a malformed number");
        }
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            integral = false;
            if (!digits()) return failed("a malformed number");
        }
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            ++p;
            integral = false;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
            if (!digits()) return failed("a malformed number");
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + p;
        pos_ = p;
        // A number with no fraction and no exponent becomes an integer if it fits in int64_t. A
        // value such as 9223372036854775808 does not fit and falls through to a real.
        if (integral) {
            std::int64_t v = 0;
            const auto result = std::from_chars(first, last, v);
            if (result.ec == std::errc() && result.ptr == last) {
                node.kind = Node::Kind::integer;
                node.integer = v;
                return true;
            }
        }
        // Exponents too large for a double, such as 1e400, make from_chars report out of range,
        // and this becomes an error rather than infinity.
        double v = 0.0;
        const auto result = std::from_chars(first, last, v);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(v)) {
            return failed("a number out of the range of a double");
        }
        node.kind = Node::Kind::real;
        node.real = v;
        return true;
    }

    // pos_ is a byte offset into text_, and line_ counts from 1.
    std::string_view text_;
    SyntaxError& error_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Writes text between double quotes, with escapes valid in both JSON and TOML basic strings. Bytes
// of 0x80 and above pass through unchanged.
void quote(std::string& out, std::string_view text, bool json) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, json ? "\\u%04x" : "\\u%04X",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A string, number or boolean as JSON (`json`) or TOML writes it; false, and nothing written, for
// a list or a table.
bool scalar(std::string& out, const Node& node, bool json) {
    switch (node.kind) {
        case Node::Kind::string:
            quote(out, node.text, json);
            return true;
        case Node::Kind::integer:
            out += std::to_string(node.integer);
            return true;
        case Node::Kind::real:
            out += number_text(node.real);
            return true;
        case Node::Kind::boolean:
            out += node.boolean ? "true" : "false";
            return true;
        default:
            return false;
    }
}

// indent is the column of the enclosing line. Children are written at indent + 2, and closing
// brackets go back to indent.
void json_value(std::string& out, const Node& node, int indent) {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    if (scalar(out, node, true)) return;
    switch (node.kind) {
        case Node::Kind::array: {
            // An array holding any table or array puts each item on its own line. Otherwise it
            // stays on one line, as [1, 2, 3].
            bool nested = false;
            for (const Node& item : node.items) {
                nested = nested || item.kind == Node::Kind::table || item.kind == Node::Kind::array;
            }
            if (node.items.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (std::size_t i = 0; i < node.items.size(); ++i) {
                if (i > 0) out += nested ? "," : ", ";
                if (nested) out += "\n" + pad;
                json_value(out, node.items[i], indent + 2);
            }
            if (nested) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
            out += ']';
            return;
        }
        case Node::Kind::table: {
            if (node.members.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                // Each member goes on its own line, and commas come before the line break, so no
                // comma follows the last member.
                out += i > 0 ? ",\n" : "\n";
                out += pad;
                quote(out, node.members[i].key, true);
                out += ": ";
                json_value(out, node.members[i].value, indent + 2);
            }
            out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + '}';
            return;
        }
        default:  // a scalar, written above
            return;
    }
}

// An inline TOML value (tables as { a = 1, b = 2 }).
void toml_inline(std::string& out, const Node& node, int indent) {
    if (scalar(out, node, false)) return;
    switch (node.kind) {
        case Node::Kind::table: {
            out += '{';
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                // Keys are written as they stand, with no quoting. An empty table is written as
                // {}, and a non-empty one as { a = 1, b = 2 }.
                out += i > 0 ? ", " : " ";
                out += node.members[i].key + " = ";
                toml_inline(out, node.members[i].value, indent);
            }
            out += node.members.empty() ? "}" : " }";
            return;
        }
        case Node::Kind::array: {
            bool nested = false;
            for (const Node& item : node.items) {
                nested = nested || item.kind == Node::Kind::table || item.kind == Node::Kind::array;
            }
            // Only an array of two or more items with a nested item is split into lines. A single
            // nested item stays inline, as [{ a = 1 }].
            nested = nested && node.items.size() > 1;
            out += '[';
            for (std::size_t i = 0; i < node.items.size(); ++i) {
                if (i > 0) out += ',';
                if (nested) {
                    out += "\n" + std::string(static_cast<std::size_t>(indent + 4), ' ');
                } else if (i > 0) {
                    out += ' ';
                }
                toml_inline(out, node.items[i], indent + 4);
            }
            // In the multi-line form each item is followed by a comma. For example [[1, 2], [3]]
            // becomes "[\n    [1, 2],\n    [3],\n]" at indent 0.
            if (nested) out += ",\n" + std::string(static_cast<std::size_t>(indent), ' ');
            out += ']';
            return;
        }
        default:  // a scalar, written above
            return;
    }
}

// Only a non-empty array whose items are all tables counts. An empty array is written inline as []
// instead of as sections.
bool is_table_array(const Node& node) {
    if (node.kind != Node::Kind::array || node.items.empty()) return false;
    for (const Node& item : node.items) {
        if (item.kind != Node::Kind::table) return false;
    }
    return true;
}

// Writes each member that is not a section as one "key = value" line. Members written by
// toml_sections are skipped here.
void toml_key_values(std::string& out, const Node& table) {
    for (const auto& [key, value] : table.members) {
        if (value.kind == Node::Kind::table || is_table_array(value)) continue;
        std::string line = key + " = ";
        toml_inline(line, value, 0);
        if (!value.comment.empty()) {
            // The width of the last line of the value, so a multi-line array's comment lines up
            // after its closing bracket.
            const std::size_t last_line = line.rfind('\n') == std::string::npos
                                              ? line.size()
                                              : line.size() - line.rfind('\n') - 1;
            // Comments start at column 32, or two spaces after a longer line. For example, "depth
            // = 12.5" (12 characters) gets 20 spaces before "# ".
            line += std::string(last_line < 32 ? 32 - last_line : 2, ' ') + "# " + value.comment;
        }
        out += line + '\n';
    }
}

// Depth first: each table writes its header, then its own keys, then its sub-tables with dotted
// names such as [a.b]. This keeps every key directly under the header it belongs to.
void toml_sections(std::string& out, const Node& table, const std::string& prefix) {
    for (const auto& [key, value] : table.members) {
        const std::string name = prefix.empty() ? key : prefix + "." + key;
        if (value.kind == Node::Kind::table) {
            out += "\n[" + name + "]";
            if (!value.comment.empty()) out += "  # " + value.comment;
            out += '\n';
            toml_key_values(out, value);
            toml_sections(out, value, name);
        } else if (is_table_array(value)) {
            for (const Node& item : value.items) {
                // Each table in the array becomes its own [[name]] section, and its sub-tables are
                // named from the same dotted prefix.
                out += "\n[[" + name + "]]";
                if (!item.comment.empty()) out += "  # " + item.comment;
                out += '\n';
                toml_key_values(out, item);
                toml_sections(out, item, name);
            }
        }
    }
}

}  // namespace

// Returns nullopt and fills error on the first syntax error; otherwise returns a tree whose root
// is a table.
std::optional<Node> parse_json(std::string_view text, SyntaxError& error) {
    return JsonReader(text, error).document();
}

std::string write_json(const Node& root) {
    std::string out;
    // The root is written at indent 0, and the text ends with a line break.
    json_value(out, root, 0);
    out += '\n';
    return out;
}

std::string write_toml(const Node& root, std::string_view header) {
    // header is copied as it is, so it must carry its own comment marks and line ends. Root keys
    // must come before the first section header.
    std::string out(header);
    toml_key_values(out, root);
    toml_sections(out, root, "");
    return out;
}

}  // namespace korva::jobfile
