#!/bin/sh
# A layout constant whose text does not parse stops the build, and the compiler's message names
# the text; the same file with a good text compiles, so the failure is the layout's.
set -eu
cxx="$1"
source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags="-std=c++20 -fsyntax-only -I$source_dir/src"
file="$source_dir/tests/build/layout_constant.cpp"

"$cxx" $flags -DKORVA_GOOD_LAYOUT "$file" || { echo "the good layout constant does not compile"; exit 1; }
if "$cxx" $flags "$file" >"$work/bad.log" 2>&1; then
    echo "a layout constant that does not parse compiled"; exit 1
fi
grep -q "layout_constant_does_not_parse" "$work/bad.log" && grep -q "10X,F7.2,3X,Q4" "$work/bad.log" ||
    { cat "$work/bad.log"; echo "the compiler's message names neither the layout nor the failure"; exit 1; }
