#!/bin/sh
# Installs the package with pip into a virtual environment of the system interpreter (offline,
# with the extension of this build) and runs the Python tests and the example script there.
# Usage: run_pytest.sh SOURCE_DIR BUILD_DIR EXTENSION KORVA_EXECUTABLE
set -eu
src=$1
build=$2
venv=$build/python-venv
if [ ! -x "$venv/bin/python" ]; then
    /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
KORVA_PREBUILT_EXTENSION=$3 "$venv/bin/python" -m pip install --no-build-isolation --no-index \
    --no-deps --force-reinstall --quiet --disable-pip-version-check "$src"
# From the build tree, so that `import korva` finds the installed package, not python/korva.
cd "$build"
KORVA_CLI=$4 MPLBACKEND=Agg "$venv/bin/python" -m pytest -q -p no:cacheprovider "$src/tests/python"
MPLBACKEND=Agg "$venv/bin/python" "$src/examples/python/length_study.py" \
    --out "$build/python-venv/length_study.png"
