#!/bin/sh
# tools/regenerate-goldens.sh run on a copy of tests/golden by this build's korva writes the files
# as they are: the goldens and the program that writes them again agree.
#   regenerate_goldens_test.sh SOURCE_DIR KORVA
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$1/tests/golden" "$work/golden"
GOLDENS="$work/golden" sh "$1/tools/regenerate-goldens.sh" "$2" >/dev/null
diff -r "$1/tests/golden" "$work/golden"
