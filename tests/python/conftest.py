"""Shared fixtures of the Python tests: the bundled examples and reference work directories."""

import os
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
REFERENCE = ROOT / "tests" / "golden" / "reference"

# Every bundled job that completes: the three examples and the reference cases r1 to r5.
COMPLETING = [EXAMPLES / "open-pipe-sand-clay", EXAMPLES / "closed-pipe-si",
              EXAMPLES / "blow-count-cpt-english"] + sorted(
    p for p in REFERENCE.iterdir() if p.is_dir() and not p.name.startswith("r6"))
STOPPING = REFERENCE / "r6-too-shallow-stop"


@pytest.fixture(scope="session")
def korva_cli():
    """The front end executable of this build (KORVA_CLI, set by the test runner)."""
    path = os.environ.get("KORVA_CLI")
    if not path:
        pytest.skip("KORVA_CLI is not set")
    return path
