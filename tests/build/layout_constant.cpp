// Compiled by layout_constant_test.sh: a layout constant whose text does not parse (Q is no
// descriptor) must stop the build; with KORVA_GOOD_LAYOUT the same file compiles.
#include "report/report_writer.hpp"

namespace korva {

#ifdef KORVA_GOOD_LAYOUT
constexpr const Layout& kRow = "10X,F7.2,3X,A4"_layout;
#else
constexpr const Layout& kRow = "10X,F7.2,3X,Q4"_layout;
#endif

const Layout& row() {
    return kRow;
}

}  // namespace korva
