"""Many runs at once, and the cone data readers."""

from __future__ import annotations

import os
from typing import Iterable, List

from . import _korva
from ._errors import InputError
from ._job import _bytes, _located, _read_bytes
from ._result import Result


def run_many(jobs: Iterable, workers: int = 0, errors: str = "raise", report: bool = True) -> List:
    """Runs the jobs on `workers` threads (0: one per core) and returns their results in order.

    The input texts are made first; the runs then go on in the engine with the interpreter lock
    released. With errors="raise" the first failed run (in list order: stopped, or with values
    that are not finite numbers) raises its InputError once every run has ended; with
    errors="return" its place in the list holds the InputError.
    With report=False the results keep no report and plot data texts.

    Ctrl-C (KeyboardInterrupt) stops the batch within a run: the jobs not started are skipped
    and the exception propagates. A worker thread that cannot start (a limit on threads or
    memory) raises RuntimeError with the system's reason before any job runs.
    """
    if errors not in ("raise", "return"):
        raise ValueError("errors must be 'raise' or 'return'")
    jobs = list(jobs)
    texts = [job._texts() for job in jobs]
    if workers <= 0:
        workers = os.cpu_count() or 1
    out = []
    for job, raw in zip(jobs, _korva.run_many(texts, workers, report)):
        try:
            out.append(Result._checked(raw))
        except InputError as e:
            located = _located(job, e)
            if errors == "raise":
                raise located from None
            out.append(located)
    return out


def read_cpt(path, test: str = "", units: str = "si", depth: str = "penetration"):
    """Cone data from a GEF, AGS4 or BRO XML file, as the CPT data file holds it.

    Returns (depths, cone resistances) as numpy arrays, in m and kPa (units="si") or ft and psf
    (units="english"), depths increasing: repeated depths merged, void values dropped, more than
    1,000 points thinned to 1,000. `test` picks one test of a file that holds several; `depth`
    "corrected" takes the depth corrected for the inclination of the rods. Raises InputError
    with the file, line and what was expected; a file larger than 256 MiB, a line longer than
    1 MiB and a directory are refused before they are read whole.

        job.cpt = list(zip(*korva.read_cpt("site/CPT-01.gef", units="english")))
    """
    reader = getattr(_korva, "read_cpt", None)
    if reader is None:
        raise NotImplementedError(
            "this build of korva has no cone data importers (GEF, AGS4, BRO XML)"
        )
    if units not in ("si", "english") or depth not in ("penetration", "corrected"):
        raise ValueError("units must be 'si' or 'english', depth 'penetration' or 'corrected'")
    path = os.fspath(path)
    data = _read_bytes(path, "cone data file")
    try:
        depths, qc, _ = reader(data, _bytes(path), test, units == "english", depth == "corrected")
    except ValueError as e:
        raise InputError.from_message(str(e), file=path) from None
    return depths, qc
