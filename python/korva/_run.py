"""Many runs at once, and the cone data readers."""

from __future__ import annotations

import os
from typing import Iterable, List

from . import _korva
from ._errors import InputError
from ._result import Result


def run_many(jobs: Iterable, workers: int = 0, errors: str = "raise") -> List:
    """Runs the jobs on `workers` threads (0: one per core) and returns their results in order.

    The input texts are made first; the runs then go on in the engine with the interpreter lock
    released. With errors="raise" the first stopped run (in list order) raises its InputError
    once every run has ended; with errors="return" its place in the list holds the InputError.
    """
    if errors not in ("raise", "return"):
        raise ValueError("errors must be 'raise' or 'return'")
    texts = [job._texts() for job in jobs]
    if workers <= 0:
        workers = os.cpu_count() or 1
    out = []
    for raw in _korva.run_many(texts, workers):
        try:
            out.append(Result._checked(raw))
        except InputError as e:
            if errors == "raise":
                raise
            out.append(e)
    return out


def read_cpt(path):
    """Cone data from a GEF, AGS4 or BRO XML file: (depths, cone resistances) as numpy arrays."""
    reader = getattr(_korva, "read_cpt", None)
    if reader is None:
        raise NotImplementedError(
            "this build of korva has no cone data importers (GEF, AGS4, BRO XML)"
        )
    return reader(os.fspath(path))
