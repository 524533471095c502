#!/bin/sh
# Where ld.lld fails, the static korva program is configured to link through ld.gold in the order
# of the section list; where both fail, in the linker's default order. A failing linker is one
# found first through -B, standing for a machine without it.
set -eu
source_dir="$1"
cxx_compiler="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configure NAME LINKER... : a configure where the named linkers fail; prints its log.
configure() {
    name="$1"
    shift
    mkdir -p "$work/$name/bin"
    for linker in "$@"; do
        printf '#!/bin/sh\necho "%s: not here" >&2\nexit 1\n' "$linker" > "$work/$name/bin/$linker"
        chmod +x "$work/$name/bin/$linker"
    done
    cmake -S "$source_dir" -B "$work/$name/build" -DCMAKE_BUILD_TYPE=Release \
        -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_PYTHON=OFF -DCMAKE_CXX_COMPILER="$cxx_compiler" \
        "-DCMAKE_EXE_LINKER_FLAGS=-B$work/$name/bin/" \
        >"$work/$name/configure.log" 2>&1 || { cat "$work/$name/configure.log"; exit 1; }
}
# expect NAME TEXT FLAG : the configure's log says TEXT and its link line has FLAG (- for none).
expect() {
    grep -q "$2" "$work/$1/configure.log" ||
        { cat "$work/$1/configure.log"; echo "$1: the log does not say: $2"; exit 1; }
    link="$work/$1/build/CMakeFiles/korva_cli.dir/link.txt"
    if [ "$3" = "-" ]; then
        if grep -q -- "-fuse-ld=" "$link"; then echo "$1: a linker is still chosen"; exit 1; fi
    else
        grep -q -- "$3" "$link" || { cat "$link"; echo "$1: the link does not use $3"; exit 1; }
    fi
}

configure no-lld ld.lld
if command -v ld.gold >/dev/null 2>&1; then
    expect no-lld "side by side (ld.gold" "--section-ordering-file"
else
    expect no-lld "code in the linker's default order" -
fi
configure neither ld.lld ld.gold
expect neither "code in the linker's default order" -
