// TOML job files through toml++ (header-only), turned into the tree both syntaxes share. Without
// toml++ the build reads no TOML and says so.
#include <cmath>

#include "jobfile/tree.hpp"

#if KORVA_HAVE_TOML
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>
#endif

namespace korva::jobfile {

#if KORVA_HAVE_TOML
namespace {

int line_of(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

Node convert(const toml::node& from) {
    Node to;
    to.line = line_of(from);
    if (const toml::table* table = from.as_table()) {
        to.kind = Node::Kind::table;
        for (const auto& [key, value] : *table) {
            Node member = convert(value);
            // The line of the key: where a message about a missing member of this table points.
            if (member.kind != Node::Kind::table || member.line == 0) {
                member.line = static_cast<int>(key.source().begin.line);
            }
            to.members.emplace_back(std::string(key.str()), std::move(member));
        }
    } else if (const toml::array* array = from.as_array()) {
        to.kind = Node::Kind::array;
        for (const toml::node& item : *array) to.items.push_back(convert(item));
    } else if (const auto* text = from.as_string()) {
        to.kind = Node::Kind::string;
        to.text = text->get();
    } else if (const auto* integer = from.as_integer()) {
        to.kind = Node::Kind::integer;
        to.integer = integer->get();
    } else if (const auto* real = from.as_floating_point()) {
        to.kind = Node::Kind::real;
        to.real = real->get();
    } else if (const auto* truth = from.as_boolean()) {
        to.kind = Node::Kind::boolean;
        to.boolean = truth->get();
    } else {
        // Dates and times: no field of a job file takes one.
        to.kind = Node::Kind::string;
        to.text = "(a date or time)";
        to.integer = -1;  // marks the value as no string the file wrote
    }
    return to;
}

}  // namespace

bool toml_available() {
    return true;
}

std::optional<Node> parse_toml(std::string_view text, SyntaxError& error) {
    try {
        toml::table table = toml::parse(text);
        Node root = convert(table);
        root.line = 1;
        return root;
    } catch (const toml::parse_error& e) {
        error = {static_cast<int>(e.source().begin.line), std::string(e.description())};
    } catch (const std::exception& e) {
        error = {0, e.what()};
    }
    return std::nullopt;
}
#else
bool toml_available() {
    return false;
}

std::optional<Node> parse_toml(std::string_view, SyntaxError& error) {
    error = {0,
             "this korva was built without toml++ (Debian: libtomlplusplus-dev), so it reads no "
             "TOML; rebuild with it installed, or write the job as JSON"};
    return std::nullopt;
}
#endif

}  // namespace korva::jobfile
