#include "model/methods.hpp"

#include <array>
#include <cstddef>

namespace korva {
namespace {

// The public view of the method table, made from it at compile time.
constexpr std::array<MethodRow, kMethodCount> kRows = [] {
    std::array<MethodRow, kMethodCount> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MethodInfo& m = kMethodTable[i];
        rows[i] = {m.id, m.index, m.name, m.echo, m.title, m.pass, m.cone_based, m.slug, m.colour};
    }
    return rows;
}();

}  // namespace

std::span<const MethodRow> method_rows() noexcept {
    return kRows;
}

const MethodRow* method_row(int id) noexcept {
    for (const MethodRow& row : kRows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

}  // namespace korva
