// TOML 1.0 read into the tree both syntaxes share, by a reader of this program's own: the job
// file's reading and converting has to cost a small part of a run, which a general TOML library
// (toml++ took 50 us for the demo job, against the 72 us of the run itself) does not allow. The
// tests hold it against toml++. Dates and times are refused: no field of a job file takes one.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "jobfile/tree.hpp"

namespace korva::jobfile {
namespace {

using Kind = Node::Kind;

// Flags of a table or array node, kept in its unused `integer`.
constexpr std::int64_t kHeader = 1;      // a table opened by a [header]
// These flags decide which later lines may still add keys. A header table can't be reopened by
// another header or reached by a dotted key, a dotted-key table can't be opened by a header, and a
// closed table takes nothing more.
constexpr std::int64_t kDotted = 2;      // a table made by a dotted key
constexpr std::int64_t kClosed = 4;      // an inline table or an array given whole
constexpr std::int64_t kTableArray = 8;  // an array made by [[headers]]

// Reads the text in one pass, with pos_ as the cursor and line_ counting line ends, and builds the
// tree as it goes. Every failure goes through fail or room, which keep only the first message, so
// each caller above just returns failure.
class TomlReader {
  public:
    TomlReader(std::string_view text, SyntaxError& error) : text_(text), error_(error) {}

    // Each pass reads one line: a blank or comment line, a header that switches the table later
    // keys go to, or a key/value pair added to the current table. A pair must be followed by the
    // end of its line, so two pairs on one line are refused.
    std::optional<Node> document() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        Node root;
        root.line = 1;
        root.members.reserve(16);
        Node* table = &root;
        while (true) {
            skip_blank();
            if (at_end()) return root;
            const char c = text_[pos_];
            // A line holding only blanks or a comment is consumed whole.
            if (c == '\n' || c == '\r' || c == '#') {
                if (!line_end()) return std::nullopt;
                continue;
            }
            if (c == '[') {
                table = header(root);
            } else {
                // A failed pair sets table to null, which ends the reading below; the error is
                // already recorded.
                table = key_value(*table) ? table : nullptr;
                if (table != nullptr && !line_end()) return std::nullopt;
            }
            if (table == nullptr) return std::nullopt;
        }
    }

  private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    // Records the message with the current line only while no error is kept, so the first failure
    // wins. It returns false or a null pointer, whichever the caller needs.
    template <class T = bool>
    T fail(std::string what) {
        if (error_.what.empty()) error_ = {line_, std::move(what)};
        return T{};
    }
    void skip_blank() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // Blanks, a comment, then the end of the line or of the file.
    bool line_end() {
        skip_blank();
        if (peek() == '#') {
            while (!at_end() && text_[pos_] != '\n') {
                const unsigned char c = static_cast<unsigned char>(text_[pos_]);
                // Tab and carriage return are let through in a comment; any other control
                // character, including DEL, is refused.
                if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
                    return fail("a control character in a comment");
                }
                ++pos_;
            }
        }
        if (at_end()) return true;
        // A carriage return counts only as part of a CRLF pair; a lone one fails the check below.
        if (peek() == '\r' && peek(1) == '\n') ++pos_;
        if (peek() != '\n')
            return fail(std::string("expected the end of the line, found '") + peek() + "'");
        ++pos_;
        ++line_;
        return true;
    }
    // Blanks, comments and line ends inside an array.
    bool skip_space() {
        while (true) {
            skip_blank();
            // Line ends inside an array are read like the ends of ordinary lines, so a comment may
            // follow any item.
            if (peek() == '#' || peek() == '\n' || (peek() == '\r' && peek(1) == '\n')) {
                if (!line_end()) return false;
            } else {
                return true;
            }
        }
    }

    static bool bare(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    }

    // A quoted key goes through the same string readers as values, so escapes work in keys. A bare
    // key needs at least one letter, digit, underscore or dash.
    bool simple_key(std::string& key) {
        const char c = peek();
        if (c == '"') return basic_string(key);
        if (c == '\'') return literal_string(key);
        const std::size_t start = pos_;
        while (!at_end() && bare(text_[pos_])) ++pos_;
        if (pos_ == start) {
            return fail(at_end() || peek() == '\n'
                            ? "expected a key, found the end of the line"
                            : std::string("expected a key, found '") + peek() + "'");
        }
        key.assign(text_.substr(start, pos_ - start));
        return true;
    }
    // Blanks are allowed around each dot, so "a . b" gives a and b. The vector is cleared first
    // because callers pass the keys_ kept from earlier lines.
    bool dotted_key(std::vector<std::string>& keys) {
        keys.clear();
        while (true) {
            skip_blank();
            keys.emplace_back();
            if (!simple_key(keys.back())) return false;
            skip_blank();
            if (peek() != '.') return true;
            ++pos_;
        }
    }

    static Node& new_table(Node& parent, const std::string& key) {
        return parent.add(key, Node::table());
    }

    // Whether a table can take one more member; a message at `line` when it cannot.
    bool room(const Node& table, int line) {
        if (table.members.size() < kMaxTableMembers) return true;
        // The line is passed in rather than taken from line_ because a header has already read its
        // line end, which moved line_ one past the header.
        if (error_.what.empty()) {
            error_ = {line, "more than " + std::to_string(kMaxTableMembers) + " keys in one table"};
        }
        return false;
    }

    // Searches in the order the keys were added.
    Node* member(Node& table, const std::string& key) {
        for (auto& [name, value] : table.members) {
            if (name == key) return &value;
        }
        return nullptr;
    }

    // [a.b] or [[a.b]]: the table that the following keys go to.
    Node* header(Node& root) {
        // Kept before the header's line end is read, so the tables it creates get the header's own
        // line.
        const int line = line_;
        const bool array = peek(1) == '[';
        pos_ += array ? 2 : 1;
        std::vector<std::string>& keys = keys_;
        if (!dotted_key(keys)) return nullptr;
        if (peek() != ']' || (array && peek(1) != ']')) {
            return fail<Node*>(array ? "expected ']]' to close the header" : "expected ']'");
        }
        pos_ += array ? 2 : 1;
        if (!line_end()) return nullptr;
        Node* table = &root;
        // Walks every key but the last and creates missing tables. A key naming a [[table]] array
        // steps into that array's latest element, so [a.b] after [[a]] goes into the last a.
        // Inline tables and values that aren't tables are refused.
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            Node* next = member(*table, keys[i]);
            if (next == nullptr) {
                if (!room(*table, line)) return nullptr;
                next = &new_table(*table, keys[i]);
                next->line = line;
            } else if (next->kind == Kind::array && (next->integer & kTableArray) != 0) {
                next = &next->items.back();
            } else if (next->kind != Kind::table || (next->integer & kClosed) != 0) {
                return fail<Node*>("\"" + keys[i] + "\" is not a table");
            }
            table = next;
        }
        const std::string& last = keys.back();
        Node* found = member(*table, last);
        // Each [[a]] appends a new table to the array a and returns it. A key already used by a
        // plain array or by a table is refused.
        if (array) {
            if (found == nullptr) {
                if (!room(*table, line)) return nullptr;
                found = &table->add(last, Node::array());
                found->integer = kTableArray;
                found->line = line;
            } else if (found->kind != Kind::array || (found->integer & kTableArray) == 0) {
                return fail<Node*>("\"" + last + "\" is given twice");
            }
            if (found->items.size() >= kMaxListItems) {
                if (error_.what.empty()) {
                    // The [[table]] limit is reported at the header's line, as room does.
                    error_ = {line, "more than " + std::to_string(kMaxListItems) + " [[" + last +
                                        "]] tables"};
                }
                return nullptr;
            }
            found->items.push_back(Node::table());
            found->items.back().line = line;
            return &found->items.back();
        }
        if (found == nullptr) {
            if (!room(*table, line)) return nullptr;
            found = &new_table(*table, last);
        } else if (found->kind != Kind::table || (found->integer & (kHeader | kDotted | kClosed))) {
            return fail<Node*>("\"" + last + "\" is given twice");
        }
        found->integer |= kHeader;
        found->line = line;
        return found;
    }

    // The line is taken at the start, so the value keeps its key's line even when a multiline
    // string moves line_ on.
    bool key_value(Node& table) {
        const int line = line_;
        std::vector<std::string>& keys = keys_;
        if (!dotted_key(keys)) return false;
        if (peek() != '=') return fail("expected '=' after the key");
        ++pos_;
        skip_blank();
        Node* target = &table;
        // a.x = 1 followed by a.y = 2 adds both to the same dotted table a. Under [a], after a
        // header [a.b], a line b.c = 1 is refused because b was opened by a header.
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            Node* next = member(*target, keys[i]);
            if (next == nullptr) {
                if (!room(*target, line)) return false;
                next = &target->add(keys[i], Node::table());
                next->integer = kDotted;
                next->line = line;
            } else if (next->kind != Kind::table || (next->integer & (kHeader | kClosed))) {
                return fail("\"" + keys[i] + "\" is given twice");
            }
            target = next;
        }
        // A key may appear only once in its table, whatever value it held.
        if (member(*target, keys.back()) != nullptr) {
            return fail("\"" + keys.back() + "\" is given twice");
        }
        if (!room(*target, line)) return false;
        // Taken out before the value is read: an inline table reads its own keys into keys_.
        std::string key = std::move(keys.back());
        Node value;
        if (!read_value(value, 0)) return false;
        value.line = line;
        target->members.push_back(Node::Member{std::move(key), std::move(value)});
        return true;
    }

    // Nesting counts arrays through `depth` and inline tables through depth_. Taking the larger
    // lets a pair read inside an inline table, which passes 0, still carry its table's depth. More
    // than 64 levels are refused.
    bool read_value(Node& node, int depth) {
        depth = std::max(depth, depth_);
        if (depth > 64) return fail("nested too deeply");
        node.line = line_;
        const char c = peek();
        if (c == '"') {
            node.kind = Kind::string;
            return peek(1) == '"' && peek(2) == '"' ? multiline_basic(node.text)
                                                    : basic_string(node.text);
        }
        if (c == '\'') {
            node.kind = Kind::string;
            return peek(1) == '\'' && peek(2) == '\'' ? multiline_literal(node.text)
                                                      : literal_string(node.text);
        }
        if (c == '[') return array(node, depth);
        if (c == '{') return inline_table(node, depth);
        // The word must not run on into a bare character, so "trueish" falls through to number and
        // is refused there.
        if (text_.substr(pos_, 4) == "true" && !bare(peek(4))) {
            pos_ += 4;
            node.kind = Kind::boolean;
            node.boolean = true;
            return true;
        }
        if (text_.substr(pos_, 5) == "false" && !bare(peek(5))) {
            pos_ += 5;
            node.kind = Kind::boolean;
            return true;
        }
        return number(node);
    }

    // Items may be of any kinds, mixed, and spread over lines with comments. A comma after the
    // last item is accepted, so [1, 2,] reads as two items.
    bool array(Node& node, int depth) {
        node = Node::array();
        node.integer = kClosed;
        node.line = line_;
        ++pos_;
        while (true) {
            if (!skip_space()) return false;
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            // The limit is checked before each new item, so a list can hold exactly kMaxListItems
            // items.
            if (node.items.size() >= kMaxListItems) {
                return fail("more than " + std::to_string(kMaxListItems) + " items in one list");
            }
            // The item is added first and then filled in place.
            node.items.emplace_back();
            if (!read_value(node.items.back(), depth + 1)) return false;
            if (!skip_space()) return false;
            if (peek() == ',') {
                ++pos_;
            } else if (peek() != ']') {
                return fail("expected ',' or ']' in a list");
            }
        }
    }

    // Deeper raises depth_ for the pairs read inside and restores it on every return, failures
    // included. Only blanks, not line ends, are skipped between pairs. A comma must be followed by
    // another pair, so {a = 1,} fails with "expected a key".
    bool inline_table(Node& node, int depth) {
        // The values of an inline table lie one level deeper than the table.
        struct Deeper {
            int& level;
            int before;
            Deeper(int& l, int to) : level(l), before(l) { level = to; }
            ~Deeper() { level = before; }
        } deeper(depth_, depth + 1);
        node = Node::table();
        node.line = line_;
        ++pos_;
        skip_blank();
        if (peek() == '}') {
            ++pos_;
            node.integer = kClosed;
            return true;
        }
        while (true) {
            skip_blank();
            if (!key_value(node)) return false;
            (void)depth;
            skip_blank();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                node.integer = kClosed;
                // Tables made by dotted keys inside are closed as well, so no later header or
                // dotted key can add to them; only the direct members are marked.
                for (auto& [key, value] : node.members) {
                    if (value.kind == Kind::table) value.integer |= kClosed;
                }
                return true;
            }
            return fail("expected ',' or '}' in an inline table (which stays on one line)");
        }
    }

    bool escape(std::string& out) {
        const char e = peek();
        ++pos_;
        switch (e) {
            case 'b':
                out += '\b';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'r':
                out += '\r';
                return true;
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case 'u':
            case 'U': {
                const std::size_t digits = e == 'u' ? 4 : 8;
                std::uint32_t cp = 0;
                const char* first = text_.data() + pos_;
                if (pos_ + digits > text_.size() ||
                    std::from_chars(first, first + digits, cp, 16).ptr != first + digits ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    return fail("a \\u or \\U escape that is not a Unicode scalar value");
                }
                pos_ += digits;
                append_utf8(out, cp);
                return true;
            }
            default:
                return fail(std::string("an unknown escape \\") + e);
        }
    }

    // Tab is the only character below 0x20 allowed in strings. Line feed and carriage return count
    // as control characters here, so a single-line string can't cross a line.
    static bool control(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    }

    // Copies each run of ordinary characters in one append, then stops at a quote, a backslash or
    // a control character to handle it.
    bool basic_string(std::string& out) {
        ++pos_;
        while (!at_end()) {
            // A run of plain characters at once.
            std::size_t end = pos_;
            while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
                   !control(text_[end])) {
                ++end;
            }
            out.append(text_.substr(pos_, end - pos_));
            pos_ = end;
            if (at_end()) break;
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (control(c)) return fail("a line end or control character inside a string");
            ++pos_;
            if (c == '\\') {
                if (!escape(out)) return false;
            } else {
                out += c;
            }
        }
        return fail("a string without its closing quote");
    }
    // Takes the text between the quotes as it is, without escapes.
    bool literal_string(std::string& out) {
        ++pos_;
        const std::size_t start = pos_;
        while (!at_end() && text_[pos_] != '\'') {
            if (control(text_[pos_]))
                return fail("a line end or control character inside a string");
            ++pos_;
        }
        if (at_end()) return fail("a string without its closing quote");
        out.assign(text_.substr(start, pos_ - start));
        ++pos_;
        return true;
    }
    // A line end right after the opening quotes is not part of the text.
    void skip_first_newline() {
        // Only this first line end is dropped; later ones stay in the text.
        if (peek() == '\n') {
            ++pos_;
            ++line_;
        } else if (peek() == '\r' && peek(1) == '\n') {
            pos_ += 2;
            ++line_;
        }
    }
    // Up to two quotes right after the closing three belong to the text, so """a""""" gives a"".
    // Line feeds inside advance line_.
    bool multiline_basic(std::string& out) {
        pos_ += 3;
        skip_first_newline();
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '"' && peek(1) == '"' && peek(2) == '"') {
                pos_ += 3;
                for (int extra = 0; extra < 2 && peek() == '"'; ++extra, ++pos_) out += '"';
                return true;
            }
            if (c == '\\') {
                ++pos_;
                // A backslash at the end of a line joins the next non-blank text.
                std::size_t p = pos_;
                while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
                // Only blanks followed by a line end count. Then every blank and line end up to
                // the next text is dropped; a backslash followed by anything else is an ordinary
                // escape.
                if (p < text_.size() && (text_[p] == '\n' || text_[p] == '\r')) {
                    pos_ = p;
                    while (!at_end() &&
                           (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
                        if (peek() == '\n') ++line_;
                        ++pos_;
                    }
                    continue;
                }
                if (!escape(out)) return false;
                continue;
            }
            if (c == '\n') {
                ++line_;
            } else if (c == '\r' && peek(1) == '\n') {
                ++pos_;
                continue;
            } else if (control(c)) {
                return fail("a control character inside a string");
            }
            out += c;
            ++pos_;
        }
        return fail("a string without its closing quotes");
    }
    // Same as multiline_basic, but without escapes or line-ending backslashes.
    bool multiline_literal(std::string& out) {
        pos_ += 3;
        skip_first_newline();
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '\'' && peek(1) == '\'' && peek(2) == '\'') {
                pos_ += 3;
                for (int extra = 0; extra < 2 && peek() == '\''; ++extra, ++pos_) out += '\'';
                return true;
            }
            if (c == '\n') {
                ++line_;
            } else if (c == '\r' && peek(1) == '\n') {
                ++pos_;
                continue;
            } else if (control(c)) {
                return fail("a control character inside a string");
            }
            out += c;
            ++pos_;
        }
        return fail("a string without its closing quotes");
    }

    // Digits with single underscores between them.
    static bool digits_ok(std::string_view s, bool (*digit)(char)) {
        // Since the front and back must be digits, the neighbour checks in the loop stay inside
        // the view: "1_000" passes, while "_1", "1_" and "1__0" fail.
        if (s.empty() || !digit(s.front()) || !digit(s.back())) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '_') {
                if (!digit(s[i - 1]) || !digit(s[i + 1])) return false;
            } else if (!digit(s[i])) {
                return false;
            }
        }
        return true;
    }
    static bool decimal(char c) { return c >= '0' && c <= '9'; }

    bool number(Node& node) {
        const std::size_t start = pos_;
        // Takes the whole token: bare characters plus '.', '+' and ':'. Dates, times and malformed
        // numbers thus arrive whole and get one message.
        while (!at_end() && (bare(text_[pos_]) || text_[pos_] == '.' || text_[pos_] == '+' ||
                             text_[pos_] == ':')) {
            ++pos_;
        }
        std::string_view token = text_.substr(start, pos_ - start);
        if (token.empty()) {
            return fail(at_end() || peek() == '\n'
                            ? "expected a value, found the end of the line"
                            : std::string("expected a value, found '") + peek() + "'");
        }
        const auto bad = [&] { return fail("\"" + std::string(token) + "\" is not a value"); };
        // A colon, or ten or more characters that start with a digit and have dashes at the fifth
        // and eighth places, marks a date or time.
        if (token.find(':') != std::string_view::npos ||
            (token.size() >= 10 && decimal(token[0]) && token[4] == '-' && token[7] == '-')) {
            return fail("\"" + std::string(token) +
                        "\" is a date or time, which no field of a job file takes");
        }
        std::string_view body = token;
        const bool negative = body.front() == '-';
        if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
        // inf and nan take an optional sign, and the sign is applied to both.
        if (body == "inf" || body == "nan") {
            node.kind = Kind::real;
            node.real = body == "inf" ? std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
            if (negative) node.real = -node.real;
            return true;
        }
        // Hex, octal and binary take no sign, since a sign leaves body shorter than token.
        // Underscores must lie singly between digits and are removed before from_chars, so 0x_1,
        // 0x1_ and 0x1__2 are refused.
        if (body.size() > 2 && body[0] == '0' &&
            (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
            if (body.size() != token.size()) return bad();
            const int base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
            std::string clean;
            for (const char c : body.substr(2)) {
                if (c != '_') clean += c;
            }
            std::int64_t v = 0;
            const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), v, base);
            if (clean.empty() || result.ec != std::errc() ||
                result.ptr != clean.data() + clean.size() || body.substr(2).front() == '_' ||
                body.back() == '_' || body.find("__") != std::string_view::npos) {
                return bad();
            }
            node.kind = Kind::integer;
            node.integer = v;
            return true;
        }
        // Decimal: integer part, then an optional fraction and exponent.
        const std::size_t dot = body.find('.');
        const std::size_t exp = body.find_first_of("eE");
        // The integer part ends at the first dot or exponent. A leading zero is allowed only
        // alone, so 0.5 passes and 012 fails.
        const std::string_view whole = body.substr(0, std::min(dot, exp));
        if (!digits_ok(whole, decimal) || (whole.size() > 1 && whole[0] == '0')) return bad();
        if (dot != std::string_view::npos) {
            // An exponent before the dot, as in 1e5.0, is refused. The fraction must be digits
            // with single underscores, so 1. and 1.e3 fail.
            if (exp != std::string_view::npos && exp < dot) return bad();
            if (!digits_ok(
                    body.substr(dot + 1, exp == std::string_view::npos ? std::string_view::npos
                                                                       : exp - dot - 1),
                    decimal)) {
                return bad();
            }
        }
        // The exponent takes an optional sign and then digits, so 1e+05 passes and 1e fails.
        if (exp != std::string_view::npos) {
            std::string_view e = body.substr(exp + 1);
            if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
            if (!digits_ok(e, decimal)) return bad();
        }
        // A token longer than the buffer is refused. Underscores and plus signs are dropped
        // because from_chars accepts neither, while a minus sign is kept: "+1_000" becomes "1000",
        // and "-2e+3" becomes "-2e3".
        char buffer[128];
        if (token.size() > sizeof buffer) return bad();
        std::size_t length = 0;
        for (const char c : token) {
            if (c != '_' && c != '+') buffer[length++] = c;
        }
        const std::string_view clean(buffer, length);
        // With no dot and no exponent the token is an integer. A value outside the 64-bit signed
        // range, such as 9223372036854775808, is reported as too large.
        if (dot == std::string_view::npos && exp == std::string_view::npos) {
            std::int64_t v = 0;
            const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), v);
            if (result.ec != std::errc())
                return fail("\"" + std::string(token) + "\" is too large");
            node.kind = Kind::integer;
            node.integer = v;
            return true;
        }
        // Anything else is read as a double, and the whole cleaned text must be used.
        double v = 0.0;
        const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), v);
        if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) return bad();
        node.kind = Kind::real;
        node.real = v;
        return true;
    }

    std::string_view text_;
    SyntaxError& error_;
    std::size_t pos_ = 0;
    // The line of pos_, counted from 1; messages and node lines take it.
    int line_ = 1;
    int depth_ = 0;                  // of the inline table being read
    std::vector<std::string> keys_;  // the keys of the line being read, kept from line to line
};

// The flags kept in `integer` mean nothing outside the reader.
void clear_flags(Node& node) {
    // Scalars are left alone because their integer field holds their value.
    if (node.kind == Kind::table || node.kind == Kind::array) node.integer = 0;
    for (auto& [key, value] : node.members) clear_flags(value);
    for (Node& item : node.items) clear_flags(item);
}

}  // namespace

// The error is reset first because the reader keeps only the first message and ignores later ones
// while one is set. On success the flags are cleared before the tree is returned.
std::optional<Node> parse_toml(std::string_view text, SyntaxError& error) {
    error = {};
    std::optional<Node> root = TomlReader(text, error).document();
    if (root) clear_flags(*root);
    return root;
}

}  // namespace korva::jobfile
