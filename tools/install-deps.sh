#!/bin/sh
# Installs the Debian packages of tools/debian-packages.txt that this machine lacks.
# As root it runs apt-get; otherwise it prints the command to type and fails, so that a build
# never starts half-equipped. `make test` and .ci/run both call it. An argument names another
# list of the same form.
set -eu
list="${1:-$(dirname "$0")/debian-packages.txt}"
packages=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list")

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "install-deps: not a Debian system; make sure these are installed:" $packages >&2
    exit 0
fi

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing Debian packages:$missing" >&2
    echo "install them, then run the command again:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
fi
echo "install-deps: installing$missing"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
