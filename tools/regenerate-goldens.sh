#!/bin/sh
# Writes the golden files of tests/golden again from the korva program, after a change of the
# output that was meant (CONTRIBUTING.md says when). The reference cases (tests/golden/reference)
# come from an independent implementation and are never written here.
#
#   tools/regenerate-goldens.sh [KORVA]      (default KORVA: build/korva)
#
# GOLDENS=DIR writes into DIR (a copy of tests/golden) instead.
#
# tests/golden/examples/NAME: each example run by `korva run` in a scratch copy: status (the exit
# status), console.txt (what the engine printed, without the front end's summary after it),
# pile.out and pile.plt, with the report's date and time set to the clock of the tests (March 05,
# 2024, 09:07:03). tests/golden/json/NAME.json: `korva run --json` of the examples and reference
# cases listed there, without the members added after the document was first written (the
# heading, the input echo) and with the file names as names.dat gives them.
# Then `git diff tests/golden` shows what changed; review it before committing.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
korva=${1:-$root/build/korva}
goldens=${GOLDENS:-$root/tests/golden}
[ -x "$korva" ] || { echo "regenerate-goldens.sh: no korva at $korva (make build)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/korva-goldens.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# run_copy SOURCE_DIR NAME [OPTIONS...]: runs a copy of SOURCE_DIR in $work/NAME, stdout to
# $work/NAME.stdout; prints the exit status.
run_copy() {
    copy_from=$1
    copy=$work/$2
    shift 2
    mkdir -p "$copy"
    find "$copy_from" -maxdepth 1 -type f -exec cp {} "$copy" \;
    exit_status=0
    (cd "$copy" && "$korva" run . "$@" >"$copy.stdout") || exit_status=$?
    echo "$exit_status"
}

for golden in "$goldens"/examples/*/; do
    name=$(basename "$golden")
    status=$(run_copy "$root/examples/$name" "$name")
    echo "$status" >"$golden/status"
    # The front end's lines after the run begin with "korva: " (a note, then an empty line and
    # "korva: run ...").
    awk '/^korva: / { exit } { lines[n++] = $0 }
         END { if (n > 0 && lines[n - 1] == "") n--; for (i = 0; i < n; i++) print lines[i] }' \
        "$work/$name.stdout" >"$golden/console.txt"
    sed -E 's/Date:  [A-Za-z]+ [0-9]{2}, [0-9]{4}     Time:  [0-9]{2}:[0-9]{2}:[0-9]{2}/Date:  March 05, 2024     Time:  09:07:03/' \
        "$work/$name/pile.out" >"$golden/pile.out"
    cp "$work/$name/pile.plt" "$golden/pile.plt"
done

for golden in "$goldens"/json/*.json; do
    name=$(basename "$golden" .json)
    source_dir=$root/examples/$name
    [ -d "$source_dir" ] || source_dir=$root/tests/golden/reference/$name
    run_copy "$source_dir" "json-$name" --json "$work/$name.json" >/dev/null
    python3 - "$work/$name.json" "$source_dir/names.dat" "$golden" <<'PY'
import json, sys
# Members cut out of the writer's own text, so that every number stays as it wrote it.
text = open(sys.argv[1], encoding="utf-8").read().strip()
decoder = json.JSONDecoder()

def member(text, key):
    start = text.find('"%s":' % key)
    if start < 0:
        return None
    _, end = decoder.raw_decode(text, start + len(key) + 3)
    return start, end

for key in ("heading", "echo"):
    found = member(text, key)
    if found:
        start, end = found
        if text[start - 1] == ",":
            start -= 1
        elif text[end] == ",":
            end += 1
        text = text[:start] + text[end:]
names = [line.rstrip(" \r\n") for line in open(sys.argv[2], encoding="utf-8")]
files = dict(zip(["input", "report", "plot", "cpt"], (names + [""] * 8)[4:8]))
start, end = member(text, "files")
text = (text[:start] + '"files":' + json.dumps(files, separators=(",", ":"), ensure_ascii=False) +
        text[end:])
# A document that reads as the golden one is left as it is: the test compares parsed values, and
# the golden's digits came from an earlier writer (17 digits where 16 read back the same).
with open(sys.argv[3], encoding="utf-8") as old:
    if json.load(old) == json.loads(text):
        sys.exit(0)
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.write(text + "\n")
PY
done
echo "regenerate-goldens.sh: written; review with: git diff --stat tests/golden"
