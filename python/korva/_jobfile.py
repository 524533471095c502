"""Job files (docs/job-format.md): a job by name in TOML or JSON, read into a korva.Job and
written from one. The engine's own reader checks the file and writes its input data file, so the
messages (file, line, field path) and the conversion are those of `korva run job.toml`.
"""

from __future__ import annotations

import os

from . import _korva
from ._errors import InputError

SYNTAXES = {".toml": "toml", ".json": "json"}


def is_job_file(path) -> bool:
    """Whether a path names a job file (.toml or .json)."""
    return os.path.splitext(os.fspath(path))[1].lower() in SYNTAXES


def read_job_file(path, text=None):
    """The korva.Job of a job file. Raises InputError with the file, line and field path."""
    from ._job import Job  # imported here: _job imports this module

    path = os.fspath(path)
    syntax = SYNTAXES.get(os.path.splitext(path)[1].lower())
    if syntax is None:
        raise InputError(path, None, "not a job file (.toml or .json)")
    if text is None:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            raise InputError(path, None, f"cannot read the job file: {e.strerror}") from None
    try:
        input_text, cpt_text = _korva.job_file_to_texts(text, syntax == "json", path)
    except ValueError as e:
        raise _first_error(str(e), path) from None
    job = Job.from_text(input_text, cpt_text, name=os.path.basename(path))
    if cpt_text:
        job.cpt_first_value = 0
    return job


def job_file_text(job, syntax: str = "toml", lossy: bool = False) -> str:
    """The job file of a korva.Job ("toml" or "json"). A job that a job file cannot hold as it is
    raises InputError naming every value, unless `lossy`."""
    if syntax not in ("toml", "json"):
        raise ValueError(f"syntax is 'toml' or 'json', not {syntax!r}")
    try:
        text, losses = _korva.texts_to_job_file(
            job.input_text(), job.cpt_text() if job.cpt else "", job.name, syntax == "json")
    except ValueError as e:
        raise _first_error(str(e), job.name) from None
    if losses and not lossy:
        raise InputError(job.name, None, "a job file cannot hold it as it is: " + "; ".join(losses))
    return text


def _first_error(text: str, path: str) -> InputError:
    # One line per problem; the first gives the error's file and line, all of them its message.
    lines = text.strip().splitlines() or [text]
    error = InputError.from_message(lines[0], file=path)
    if len(lines) > 1:
        error.message = error.message + "\n" + "\n".join(lines[1:])
        error.args = (text.strip(),)
    return error
