#!/bin/sh
# `make install PREFIX=...` as the README says, on the build folder BUILD made already: korva on
# PATH from the prefix prints its version and runs the demo example.
#   make_install_test.sh SOURCE_DIR BUILD_DIR BUILD_TYPE
set -eu
source_dir="$1"
build="$2"
build_type="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make -C "$source_dir" install BUILD="$build" BUILD_TYPE="$build_type" PREFIX="$work/prefix" \
    JOBS=2 >"$work/make.log" 2>&1 || { cat "$work/make.log"; exit 1; }
[ -x "$work/prefix/bin/korva" ] || { echo "no bin/korva under the prefix"; exit 1; }
[ -f "$work/prefix/include/korva/korva.hpp" ] || { echo "no headers under the prefix"; exit 1; }
cd "$work"
version=$(PATH="$work/prefix/bin:$PATH" korva --version)
expected=$(sed -n 's/^project(korva VERSION \([0-9.]*\).*/korva \1/p' "$source_dir/CMakeLists.txt")
[ "$version" = "$expected" ] || { echo "korva --version: $version, expected $expected"; exit 1; }
PATH="$work/prefix/bin:$PATH" korva demo "$source_dir/examples/open-pipe-sand-clay" demo >demo.txt
grep -q "korva: run completed (status 0)" demo.txt || { cat demo.txt; exit 1; }
[ -s demo/pile.out ] || { echo "the demo wrote no report"; exit 1; }
