#!/bin/sh
# The library and the front end configure with GoogleTest, libexpat and nlohmann-json hidden from
# CMake (what `make demo` needs); the test build then stops with a message that says how to get
# GoogleTest.
set -eu
source_dir="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hide="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DGTest_DIR=/nonexistent"
no_expat="-DCMAKE_DISABLE_FIND_PACKAGE_EXPAT=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"

cmake -S "$source_dir" -B "$work/demo" -DKORVA_BUILD_TESTS=OFF $hide $no_expat >"$work/demo.log" 2>&1 ||
    { cat "$work/demo.log"; echo "configure without GoogleTest failed"; exit 1; }
if cmake -S "$source_dir" -B "$work/tests" -DKORVA_BUILD_TESTS=ON $hide >"$work/tests.log" 2>&1; then
    echo "the test build configured without GoogleTest"; exit 1
fi
grep -q "GoogleTest/GMock not found: run tools/install-deps.sh" "$work/tests.log" ||
    { cat "$work/tests.log"; exit 1; }
