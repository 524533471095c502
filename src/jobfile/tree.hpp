// The tree a job file reads into, the same for TOML and JSON: tables of named members, arrays,
// strings, integers, reals and booleans, each with the line it stands on, so that a message can
// name the line of the value it is about. Also the writers of a tree in both syntaxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korva::jobfile {

struct Node {
    enum class Kind { table, array, string, integer, real, boolean };
    struct Member;  // a named member of a table
    Kind kind = Kind::table;
    int line = 0;  // 0: not known
    std::string text;
    std::int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::vector<Member> members;  // a table's, in the file's order
    std::vector<Node> items;      // an array's
    std::string comment;          // written after the value in TOML (the unit)

    static Node table();
    static Node array();
    static Node of_string(std::string value);
    static Node of_integer(std::int64_t value);
    static Node of_real(double value);
    static Node of_boolean(bool value);
    const Node* find(std::string_view key) const;
    Node& add(std::string key, Node value, std::string comment = {});
};

struct Node::Member {
    std::string key;
    Node value;
};

// The most members a table (a JSON object) may have: a job file's tables have a few dozen fields,
// and a key is looked for among its table's members, so that a file of a million keys in one
// table would take minutes to read.
inline constexpr std::size_t kMaxTableMembers = 256;
// The most items a list may have: ten times the longest list of a job (1000 cone points), so that
// a file of many small tables cannot make a tree of many gigabytes.
inline constexpr std::size_t kMaxListItems = 10000;

// A syntax error: its line (0: not known) and what is wrong.
struct SyntaxError {
    int line = 0;
    std::string what;
};

// JSON text (RFC 8259) into a tree; a member named twice in one object is an error.
std::optional<Node> parse_json(std::string_view text, SyntaxError& error);

// TOML 1.0 text into a tree; dates and times are refused (no field takes one).
std::optional<Node> parse_toml(std::string_view text, SyntaxError& error);

// The shortest text that reads back as the same double ("24", "22.5", "2.9e-07").
// Appends code point `cp` (at most U+10FFFF, checked by the readers) as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

std::string number_text(double value);

std::string write_json(const Node& root);
// Tables of the root become [sections], arrays of tables [[sections]]; `header` opens the file
// (comment lines).
std::string write_toml(const Node& root, std::string_view header);

}  // namespace korva::jobfile
