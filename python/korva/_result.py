"""The result of a run: capacity per method and penetration, the load-settlement analysis, the
curves, the warnings and the units, as numpy arrays and (on demand) pandas DataFrames.

The tables are built from the engine's result the first time they are asked for, so a run that
is only checked for one number costs little more than the engine's own run.
"""

from __future__ import annotations

from typing import Dict, List, NamedTuple, Optional, Union

import numpy as np

from ._errors import InputError
from ._job import METHODS, _method_code

# The unit labels of the report and the plain names this package uses.
_UNIT_NAMES = {
    "FT.": "ft", "M.": "m", "IN.": "in", "MM.": "mm", "KIP": "kip", "KN.": "kN", "KSF": "ksf",
    "KPA": "kPa", "LB/FT^3": "lb/ft3", "KN/M^3": "kN/m3", "IN2": "in2", "M2": "m2", "PSI": "psi",
}

CAPACITY_COLUMNS = ("method", "penetration", "length", "depth", "skin_friction", "end_bearing",
                    "ultimate", "plug", "plugged", "printed", "unit_side_friction")


class Warning_(NamedTuple):
    """A warning line of the report: the method whose rule wrote it (None: the input checks)."""

    method: Union[str, None]
    text: str


class NonFinite(NamedTuple):
    """A value of a completed run that is not a finite number (NaN, or infinite: an overflow).

    `method`: the method whose table holds it, None for the load-settlement analysis;
    `quantity`: the column (skin_friction, end_bearing, ultimate, plug, unit_side_friction;
    head_load, head_movement, tip_load, load_distribution.load or .movement, tip_curve.load or
    .movement, tz_curve.load or .movement); `position`: the penetration (1..n) of a method's
    row, the tip movement (1..) of the load-settlement curve and of a load distribution, the
    point of the tip curve, the node of a t-z curve; `value`: the value there.
    """

    method: Optional[str]
    quantity: str
    position: int
    value: float


def _method_id(method: Union[str, int]) -> int:
    try:
        return _method_code(method, "method")
    except InputError as e:
        raise KeyError(e.message) from None


def _non_finite_message(result: "Result", found: List[NonFinite]) -> str:
    """Which values, where: "FHWA skin_friction at penetration 4 (length 3.00 ft): nan; ..."."""
    parts = []
    for item in found[:5]:
        if item.method is None:
            where = f"load-settlement analysis {item.quantity} at position {item.position}"
        else:
            length = result.arrays(item.method)["length"][item.position - 1]
            where = (f"{item.method} {item.quantity} at penetration {item.position} (length "
                     f"{length:.2f} {result.units['length']})")
        parts.append(f"{where}: {item.value}")
    more = f"; and {len(found) - 5} more" if len(found) > 5 else ""
    return ("the run gave values that are not finite numbers (the input is out of any "
            f"physical range): {'; '.join(parts)}{more}")


class Result:
    """What one run computed. Lengths, forces and stresses are in the run's units (`units`)."""

    def __init__(self, raw):
        self._raw = raw
        self._cache: Dict[str, object] = {}

    @classmethod
    def _checked(cls, raw) -> "Result":
        result = cls(raw)
        if raw.status != 0:
            raise InputError.from_message(raw.stop_message or "the run stopped",
                                          file=raw.input_file or None, result=result)
        found = result.non_finite
        if found:
            raise InputError(raw.input_file or None, None, _non_finite_message(result, found),
                             result)
        return result

    # -- identity and status -------------------------------------------------------------------

    @property
    def status(self) -> int:
        """The engine's status: 0 when the run went to its end, 1 when the input stopped it."""
        return self._raw.status

    @property
    def completed(self) -> bool:
        """True when the run went to its end and every capacity, force and movement it gave is
        a finite number (see `non_finite`)."""
        return self._raw.status == 0 and not self.non_finite

    @property
    def non_finite(self) -> List[NonFinite]:
        """The values that are not finite numbers, the first of each quantity (empty: none)."""
        if "non_finite" not in self._cache:
            self._cache["non_finite"] = [
                NonFinite(METHODS.get(m) if m else None, q, p, v)
                for m, q, p, v in self._raw.non_finite
            ]
        return list(self._cache["non_finite"])

    @property
    def stop_message(self) -> str:
        return self._raw.stop_message

    @property
    def report_text(self) -> str:
        """The report (.out) as the engine wrote it."""
        return self._raw.report_text or ""

    @property
    def plot_text(self) -> str:
        """The plot data file (.plt) as the engine wrote it."""
        return self._raw.plot_text or ""

    @property
    def tension(self) -> bool:
        """True under tension loading: `end_bearing` then holds the pile's self weight."""
        return self._raw.tension

    @property
    def units(self) -> Dict[str, str]:
        """Units of the result: system, length, small_length, force, stress, density, area,
        modulus, and those of the load-settlement analysis: movement and load_transfer."""
        if "units" not in self._cache:
            raw = self._raw.units
            u = {k: _UNIT_NAMES.get(v.strip(), v.strip()) for k, v in raw.items() if k != "system"}
            english = raw["system"] == 1
            u["system"] = "english" if english else "si"
            u["movement"] = "in" if english else "m"
            u["load_transfer"] = "psi" if english else "kPa"
            self._cache["units"] = u
        return dict(self._cache["units"])

    @property
    def unit_labels(self) -> Dict[str, str]:
        """The unit labels as the report prints them ("FT.", "KIP", ...)."""
        return dict(self._raw.units)

    @property
    def methods(self) -> List[str]:
        """Names of the methods that ran, in the order they ran."""
        return [m["name"] for m in self._raw.methods]

    @property
    def method_info(self) -> List[dict]:
        """Per method that ran: id, name, title, pass, cone_based, printed (its table is in the
        report), self_weight, plug_column."""
        return self._raw.methods

    @property
    def printed_rows(self) -> np.ndarray:
        """Indexes (from 0) of the penetrations the report prints."""
        return np.asarray(self._raw.printed_rows, dtype=np.int64)

    @property
    def warnings(self) -> List[Warning_]:
        return [Warning_(METHODS.get(m) if m else None, t) for m, t in self._raw.warnings]

    @property
    def cone_data_warnings(self) -> List[str]:
        """What the engine does not say about the cone data (CPT-based methods with a CPT data
        file): that they end above the pile tip (by how much), and a median cone resistance
        implausible for the job's unit system (naming the unit the file looks written in)."""
        return list(self._raw.cone_data_warnings)

    @property
    def input(self) -> dict:
        """Key values of the input as the engine read them (pile length, diameters, soil...);
        under "echo" the rest of the report's input echo (None when the input checks stopped
        the run): options, section areas and every soil column with the bearing capacity
        factors the engine derives from the friction angle."""
        return self._raw.input

    @property
    def heading(self) -> dict:
        """The report's banner and header as the control file gives them: version_label,
        lines (its two heading lines), input_name, report_name, plot_name."""
        return self._raw.heading

    # -- capacity ------------------------------------------------------------------------------

    def arrays(self, method: Union[str, int]) -> Dict[str, np.ndarray]:
        """One method's rows at every penetration as numpy arrays: penetration (1..n), length,
        depth, skin_friction, end_bearing, ultimate, plug, plugged, printed, unit_side_friction.
        """
        rows = self._raw.rows(_method_id(method))
        n = len(rows["length"])
        printed = np.zeros(n, dtype=bool)
        printed[self.printed_rows] = True
        out = {"penetration": np.arange(1, n + 1)}
        out.update(rows)
        out["printed"] = printed
        return out

    @property
    def capacity(self):
        """A DataFrame of every method and penetration, columns CAPACITY_COLUMNS."""
        if "capacity" not in self._cache:
            import pandas as pd

            frames = []
            for name in self.methods:
                a = self.arrays(name)
                frame = pd.DataFrame({c: a[c] for c in CAPACITY_COLUMNS if c != "method"})
                frame.insert(0, "method", name)
                frames.append(frame)
            self._cache["capacity"] = (
                pd.concat(frames, ignore_index=True) if frames
                else pd.DataFrame(columns=list(CAPACITY_COLUMNS))
            )
        return self._cache["capacity"].copy()

    def at(self, lengths, methods=None):
        """Every printed method's capacity at the penetrations `lengths` (below ground, ft / m),
        side by side: a DataFrame indexed by length, with per method the columns
        skin_friction, end_bearing and ultimate (a MultiIndex: frame["FHWA"]["ultimate"]). These are rows of this run's pile (see
        Job.length_study for piles that end there). A length between two rows takes the
        straight line between them; one below the pile's tip gives NaN. `methods` picks others
        than the printed ones (names or codes).
        """
        import pandas as pd

        values = [float(v) for v in lengths]
        for v in values:
            if not (v >= 0.0 and np.isfinite(v)):
                raise ValueError(f"a penetration of {v!r}: expected a length of 0 or more")
        if methods is None:
            names = [i["name"] for i in self.method_info if i["printed"]]
        else:
            names = [METHODS[_method_id(m)] for m in methods]
        columns = {}
        for name in names:
            a = self.arrays(name)
            x = a["length"]
            for q in ("skin_friction", "end_bearing", "ultimate"):
                y = np.interp(values, x, a[q]) if len(x) else np.full(len(values), np.nan)
                if len(x):
                    y[np.asarray(values) > x[-1] + 1e-9] = np.nan
                columns[(name, q)] = y
        frame = pd.DataFrame(columns, index=pd.Index(values, name="length"))
        return frame

    def printed(self, method: Union[str, int]):
        """The rows the report's table of `method` prints (a DataFrame)."""
        frame = self.capacity
        name = METHODS[_method_id(method)]
        return frame[(frame["method"] == name) & frame["printed"]].reset_index(drop=True)

    # -- load-settlement analysis --------------------------------------------------------------

    def settlement_arrays(self) -> dict:
        """The load-settlement analysis as numpy arrays: ran, transfer_method(_ran), head_load,
        head_movement, tip_load, tip_movement, tip_curve {load, movement}, layer_curves and
        node_curves [{number, depth, in_range, load, movement}], distributions [{tip_movement,
        position, load, movement}]."""
        if "ls" not in self._cache:
            self._cache["ls"] = self._raw.load_settlement
        return self._cache["ls"]

    @property
    def load_settlement(self):
        """Head load, head movement, tip load and tip movement, one row per tip movement."""
        import pandas as pd

        ls = self.settlement_arrays()
        return pd.DataFrame({k: ls[k] for k in
                             ("head_load", "head_movement", "tip_load", "tip_movement")})

    @property
    def load_distribution(self):
        """Axial load along the pile for every tip movement (long form)."""
        import pandas as pd

        rows = [pd.DataFrame({"tip_movement": d["tip_movement"], "position": d["position"],
                              "load": d["load"], "movement": d["movement"]})
                for d in self.settlement_arrays()["distributions"]]
        columns = ["tip_movement", "position", "load", "movement"]
        return pd.concat(rows, ignore_index=True) if rows else pd.DataFrame(columns=columns)

    def _curves(self, curves):
        import pandas as pd

        rows = [pd.DataFrame({"curve": c["number"], "depth": c["depth"], "point": range(1, len(
            c["load"]) + 1), "load": c["load"], "movement": c["movement"]}) for c in curves]
        columns = ["curve", "depth", "point", "load", "movement"]
        return pd.concat(rows, ignore_index=True) if rows else pd.DataFrame(columns=columns)

    @property
    def tz_curves(self):
        """The t-z curves at the analysis nodes (head to tip), long form: curve, depth, point,
        load (unit load transfer), movement."""
        return self._curves(self.settlement_arrays()["node_curves"])

    @property
    def layer_tz_curves(self):
        """The t-z curves the report prints at the soil layers, long form."""
        return self._curves(self.settlement_arrays()["layer_curves"])

    @property
    def tip_curve(self):
        """The tip load-movement (q-w) curve: load (force), movement."""
        import pandas as pd

        return pd.DataFrame(self.settlement_arrays()["tip_curve"])

    @property
    def verification(self):
        """The t-z curves printed at the verification depths, long form."""
        return self._curves([c for c in self._raw.verification if c["in_range"]])

    # -- export --------------------------------------------------------------------------------

    def to_csv(self, directory) -> List[str]:
        """One CSV per result kind into `directory`; returns the paths written."""
        from ._export import write_csv

        return write_csv(self, directory)

    def to_json(self, path=None) -> str:
        """The whole result as one JSON document; written to `path` when given."""
        from ._export import write_json

        return write_json(self, path)

    def __repr__(self) -> str:
        if self.completed:
            state = "completed"
        elif self.status == 0:
            state = "not finite"
        else:
            state = f"stopped: {self.stop_message}"
        return f"<korva.Result {state}; methods {', '.join(self.methods)}>"
