// korva's reader of TOML job files held against toml++: the same tree (values and kinds) from
// every job file of the project and from texts that use the rest of TOML, and the same refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// toml++ is used as headers only, without its formatters; the comparison builds its own text
// through shape.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "jobfile/tree.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using jobfile::Node;

// What toml++ reads, as a text that two equal trees share (tables with sorted keys).
std::string shape(const toml::node& node) {
    // Tables are gathered through std::map, so key order does not matter, while arrays keep their
    // order. Each scalar carries a kind prefix, so an integer 1 and a real 1 differ. Reals are
    // written with jobfile::number_text, the same as in the Node version, and any NaN becomes
    // "r:nan" whatever its sign. Other kinds, such as dates, become "?".
    if (const toml::table* table = node.as_table()) {
        std::map<std::string, std::string> members;
        for (const auto& [key, value] : *table) members[std::string(key.str())] = shape(value);
        std::string out = "{";
        for (const auto& [key, value] : members) out += key + "=" + value + ";";
        return out + "}";
    }
    if (const toml::array* array = node.as_array()) {
        std::string out = "[";
        for (const toml::node& item : *array) out += shape(item) + ",";
        return out + "]";
    }
    if (const auto* text = node.as_string()) return "s:" + std::string(text->get());
    if (const auto* integer = node.as_integer()) return "i:" + std::to_string(integer->get());
    if (const auto* real = node.as_floating_point()) {
        return std::isnan(real->get()) ? "r:nan" : "r:" + jobfile::number_text(real->get());
    }
    if (const auto* truth = node.as_boolean()) return truth->get() ? "b:1" : "b:0";
    return "?";
}

// The same text built from korva's tree; two equal trees must give identical strings from the two
// overloads.
std::string shape(const Node& node) {
    switch (node.kind) {
        case Node::Kind::table: {
            std::map<std::string, std::string> members;
            for (const auto& [key, value] : node.members) members[key] = shape(value);
            std::string out = "{";
            for (const auto& [key, value] : members) out += key + "=" + value + ";";
            return out + "}";
        }
        case Node::Kind::array: {
            std::string out = "[";
            for (const Node& item : node.items) out += shape(item) + ",";
            return out + "]";
        }
        case Node::Kind::string:
            return "s:" + node.text;
        case Node::Kind::integer:
            return "i:" + std::to_string(node.integer);
        case Node::Kind::real:
            return std::isnan(node.real) ? "r:nan" : "r:" + jobfile::number_text(node.real);
        case Node::Kind::boolean:
            return node.boolean ? "b:1" : "b:0";
    }
    return "?";
}

// Covers TOML that the job files do not use: quoted and literal keys, escapes, line-ending
// backslashes, number bases, underscores, inf and nan, a trailing comma, inline tables with dotted
// keys, a table defined after its subtable, and arrays of tables with subtables.
const std::string kRestOfToml = R"(# comment
"quoted key" = 'literal \n stays'
plain.dotted."and quoted" = "tab\there \u00e9 \U0001F600 \"q\" \\"
multi = """
first line
  second \
     joined"""
literal_multi = '''
keep \n this'''
numbers = [0x1F, 0o17, 0b101, 1_000, -17, +3, 0, 3.5e-2, 1E3, -0.0, 6.626e-34, inf, -inf, nan]
mixed = [ [1, 2], ["a"], { x = 1 } , ]   # trailing comma, nested arrays and an inline table
empty = []
inline = { a = 1, b.c = "deep", d = [true, false] }

[table.sub]
key = 1
[table]
other = 2

[[fruit]]
name = "apple"
[fruit.physical]
colour = "red"
[[fruit.variety]]
name = "red delicious"
[[fruit]]
name = "banana"
)";

TEST(TomlReader, ReadsWhatTomlPlusPlusReads) {
    std::vector<std::pair<std::string, std::string>> texts = {{"rest of TOML", kRestOfToml}};
    // The examples folder sits beside the test data folder.
    const fs::path root = fs::path(KORVA_TEST_DATA_DIR).parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(root / "examples")) {
        if (entry.path().extension() == ".toml") {
            texts.emplace_back(entry.path().string(), read_file(entry.path()));
        }
    }
    // The text written here plus at least three example files, so a missing examples folder fails
    // rather than comparing almost nothing.
    ASSERT_GE(texts.size(), 4u);
    for (const auto& [name, text] : texts) {
        jobfile::SyntaxError error;
        const std::optional<Node> ours = jobfile::parse_toml(text, error);
        ASSERT_TRUE(ours.has_value()) << name << ":" << error.line << ": " << error.what;
        const toml::table theirs = toml::parse(text);
        EXPECT_EQ(shape(*ours), shape(theirs)) << name;
    }
}

// Each bad text must be refused by both readers, and ours must give a non-empty reason.
TEST(TomlReader, RefusesWhatTomlPlusPlusRefuses) {
    const std::vector<std::string> bad = {
        "a = 01",
        "a = 1__0",
        "a = _1",
        "a = 1.",
        "a = .5",
        "a = 1e",
        "a = \"open",
        "a = 'open",
        "a = { b = 1,\n c = 2 }",
        "a = \"\\q\"",
        "a = 1\na = 2",
        "[t]\n[t]",
        "a.b = 1\n[a.b]",
        "a = [1 2]",
        "a = true false",
        "= 1",
        "a = ",
        "[[t]]\n[t]",
        "a = 0x",
        "a = 1 # \x01",
        "a = 9223372036854775808",
        "a = 1 2",
    };
    // Nesting without end is refused, not followed down the stack.
    std::string deep = "a = ";
    // Alternating inline-table and array openings, 100000 deep and never closed. This is given
    // only to korva's reader, which must stop with "nested too deeply" rather than recurse.
    for (int i = 0; i < 100000; ++i) deep += i % 2 == 0 ? "{ b = " : "[";
    jobfile::SyntaxError deep_error;
    EXPECT_FALSE(jobfile::parse_toml(deep, deep_error).has_value());
    EXPECT_EQ(deep_error.what, "nested too deeply");
    // The same check for the JSON reader, with 100000 '[' characters; deep_error is reused.
    std::string json_deep(100000, '[');
    EXPECT_FALSE(jobfile::parse_json(json_deep, deep_error).has_value());
    for (const std::string& text : bad) {
        jobfile::SyntaxError error;
        EXPECT_FALSE(jobfile::parse_toml(text, error).has_value()) << text;
        EXPECT_FALSE(error.what.empty()) << text;
        bool refused = false;
        // toml++ reports a refusal by throwing toml::parse_error.
        try {
            (void)toml::parse(text);
        } catch (const toml::parse_error&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << "toml++ reads " << text;
    }
}

// The line of a value is the line of its key, and a table's the line of its header.
TEST(TomlReader, KnowsTheLineOfEveryValue) {
    jobfile::SyntaxError error;
    const std::optional<Node> root =
        jobfile::parse_toml("a = 1\n\n[t]\nb = \"\"\"\nx\ny\"\"\"\nc = 2\n[[l]]\nd = 3\n", error);
    ASSERT_TRUE(root.has_value()) << error.what;
    EXPECT_EQ(root->find("a")->line, 1);
    const Node* t = root->find("t");
    EXPECT_EQ(t->line, 3);
    EXPECT_EQ(t->find("b")->line, 4);
    EXPECT_EQ(t->find("c")->line, 7);
    EXPECT_EQ(root->find("l")->items[0].line, 8);
    EXPECT_EQ(root->find("l")->items[0].find("d")->line, 9);
}

}  // namespace
}  // namespace korva::testing
