"""The error a stopped run or an unreadable input raises."""

from __future__ import annotations

import re
from typing import Optional

_LOCATED = re.compile(r"^(?P<file>.+?):(?P<line>\d+): (?P<message>.*)$", re.S)


class InputError(ValueError):
    """Input the engine cannot use: `file`, `line` (None when the message names no line) and
    `message` (what was expected). A stopped run also carries its `result` (report text and all)
    and, when the stop is about a value of the Job, `field`: the Job's attribute(s) to change
    ("pile.outside_diameter", "soil[2].depth", "soil_profile_depth, pile.length").
    A ValueError, so that code catching the ValueError of a bad value catches it too.
    """

    def __init__(self, file: Optional[str], line: Optional[int], message: str, result=None,
                 field: Optional[str] = None):
        self.file = file
        self.line = line
        self.message = message
        self.result = result
        self.field = field
        where = file or ""
        if line is not None:
            where += f":{line}"
        if field:
            where = f"{where}: {field}" if where else field
        super().__init__(f"{where}: {message}" if where else message)

    @classmethod
    def from_message(cls, text: str, file: Optional[str] = None, result=None) -> "InputError":
        """From the engine's "file:line: what" (or a message without a place)."""
        text = text.strip()
        m = _LOCATED.match(text)
        if m:
            return cls(m["file"], int(m["line"]), m["message"], result)
        return cls(file, None, text, result)
