#!/bin/sh
# tools/install-deps.sh: silent when nothing is missing; a user who is not root is told the exact
# command and the step fails (the root branch would install, so it is not run here).
set -eu
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '# installed\ncoreutils\n\ndpkg  # trailing comment\n' > "$work/have.txt"
out=$("$script" "$work/have.txt" 2>&1)
[ -z "$out" ] || { echo "unexpected output: $out"; exit 1; }

printf 'coreutils\nkorva-no-such-package-a\nkorva-no-such-package-b\n' > "$work/lack.txt"
chmod 755 "$work" && chmod 644 "$work/lack.txt"
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || exit 77
    run() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
    run() { "$@"; }
fi
if out=$(run "$script" "$work/lack.txt" 2>&1); then
    echo "a missing package did not fail the step"; exit 1
fi
expected="  sudo apt-get install -y korva-no-such-package-a korva-no-such-package-b"
printf '%s\n' "$out" | grep -qxF -- "$expected" || { echo "no install command in: $out"; exit 1; }
