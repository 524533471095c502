"""A korva job as named fields: read from an input data file, built in code, written back.

Every value is held in the unit the input data file gives it (see ``FIELD_UNITS``): an English
job gives diameters in in, lengths in ft, stresses in psf and the modulus in psi; an SI job mm,
m, kPa and kPa. The engine converts what it needs when it reads the file, so a job read and
written again gives the engine the same numbers.
"""

from __future__ import annotations

import math
import operator
import os
import re
import stat
from dataclasses import dataclass, field, replace
from typing import List, Optional, Sequence, Tuple, Union

from . import _jobfile, _korva
from ._errors import InputError

Code = Union[str, int]

UNIT_SYSTEMS = {1: "english", 2: "si"}
PILE_TYPES = {
    1: "steel pipe",  # or the non-tapered portion of a monotube pile
    2: "timber",
    3: "precast concrete",
    4: "step-taper",
    5: "uniform taper",
    6: "H-pile",
    7: "tapered monotube",
}
END_CONDITIONS = {0: "open", 1: "closed"}
SOIL_TYPES = {1: "sand", 2: "clay", 3: "silt"}
# The methods by id (input order), from the engine's method table.
METHODS = {row["id"]: row["name"] for row in sorted(_korva.methods(), key=lambda row: row["id"])}
LOADING_TYPES = {1: "tension", 2: "compression"}
PLUG_OPTIONS = {0: "computed", 1: "plugged", 2: "unplugged"}

# Unit of each field as the input data file gives it: (English, SI).
_LENGTH = ("ft", "m")
_SMALL = ("in", "mm")
_STRESS = ("psf", "kPa")
_AREA = ("in2", "m2")
FIELD_UNITS = {
    "pile.perimeter": _SMALL,
    "pile.tip_area": _AREA,
    "pile.outside_diameter": _SMALL,
    "pile.inside_diameter": _SMALL,
    "pile.elastic_modulus": ("psi", "kPa"),
    "pile.length": _LENGTH,
    "pile.stickup": _LENGTH,
    "pile.end_section_length": _LENGTH,
    "pile.end_section_inside_diameter": _SMALL,
    "pile.batter_angle": ("deg", "deg"),
    "pile.taper_angle": ("deg", "deg"),
    "pile.zero_friction_length": _LENGTH,
    "pile.section_area": _AREA,
    "pile.section_table": (("ft", "in2"), ("m", "m2")),
    "length_increment": _LENGTH,
    "soil_profile_depth": _LENGTH,
    "soil.depth": _LENGTH,
    "soil.effective_unit_weight": ("lb/ft3", "kN/m3"),
    "soil.friction_angle": ("deg", "deg"),
    "soil.max_unit_friction": _STRESS,
    "soil.max_unit_bearing": _STRESS,
    "soil.undrained_shear_strength": _STRESS,
    "soil.remolded_shear_strength": _STRESS,
    "soil.plasticity_index": ("%", "%"),
    "soil.cpt_qc": _STRESS,
    "soil.unit_skin_friction": _STRESS,
    "soil.unit_end_bearing": _STRESS,
    "soil.z_peak": _SMALL,
    "cpt": (("ft", "psf"), ("m", "kPa")),
    "verification_depths": _LENGTH,
    "tz_multipliers": (("ft", "-", "-"), ("m", "-", "-")),
    "usace_critical_depth": _LENGTH,
    "tip_movements": _SMALL,
}


def unit_of(name: str, units: Code = "english"):
    """The unit of field `name` ("pile.outside_diameter", "soil.cpt_qc", ...) in a job's units."""
    return FIELD_UNITS[name][0 if _code(units, UNIT_SYSTEMS, "units") == 1 else 1]


def _integer(value) -> Optional[int]:
    """`value` as an int when it is an integer (a numpy integer too) and not a truth value."""
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        return None
    try:
        return operator.index(value)
    except TypeError:
        return None


def _by_name(value, names: dict) -> Optional[int]:
    if isinstance(value, str):
        key = value.strip().lower()
        for code, name in names.items():
            if name.lower() == key:
                return code
    return None


def _code(value: Code, names: dict, what: str) -> int:
    """The integer code of `value`, given as its code or by name (case and blanks ignored)."""
    if isinstance(value, bool):
        return int(value)
    number = _integer(value)
    if number is not None:
        return number
    code = _by_name(value, names)
    if code is not None:
        return code
    choices = ", ".join(repr(n) for n in names.values())
    raise InputError(None, None,
                     f"{what}: unknown name {value!r}; expected one of {choices} or a code")


_METHOD_CODES = ", ".join(f"{code} {name}" for code, name in METHODS.items())


def _method_code(value, what: str, any_number: bool = False) -> int:
    """The code 1..9 of a method given by its code (an int or a numpy integer) or its name.

    A truth value, any other number and any other name raise InputError naming the valid codes;
    with `any_number` (the transfer method, which a file may give as any integer) every integer
    is taken as it is.
    """
    code = _integer(value)
    if code is None:
        code = _by_name(value, METHODS)
    elif not any_number and code not in METHODS:
        code = None
    if code is None:
        found = f"unknown name {value!r}" if isinstance(value, str) else (
            f"{value!r} is not a method code")
        raise InputError(None, None, f"{what}: {found}; expected a method's code "
                         f"({_METHOD_CODES}) or its name")
    return code


def _name(code: int, names: dict) -> Code:
    return names.get(code, code)


@dataclass
class Pile:
    """The pile: type by name (``PILE_TYPES``) or code 1..7, geometry in the job's units."""

    type: Code = "steel pipe"
    end: Code = "open"  # "open", "closed" (or the code 0, 1)
    outside_diameter: float = 0.0  # in / mm
    inside_diameter: float = 0.0  # in / mm; 0 for a solid section
    length: float = 0.0  # total length, stickup included: ft / m
    stickup: float = 0.0  # above the ground: ft / m
    elastic_modulus: float = 0.0  # psi / kPa
    perimeter: float = 0.0  # in / mm; non-zero for a noncircular pile (sets the diameters)
    tip_area: float = 0.0  # in2 / m2
    end_section_length: float = 0.0  # ft / m; 0: no enhanced end section
    end_section_inside_diameter: float = 0.0  # in / mm
    batter_angle: float = 0.0  # degrees
    taper_angle: float = 0.0  # degrees
    zero_friction_length: float = 0.0  # ft / m
    section_area: float = 0.0  # in2 / m2; with section_area_mode 0 computed from the geometry
    section_area_mode: int = 0  # 0 computed, 1 as given, 2 and more: from section_table
    section_table: List[Tuple[float, float]] = field(default_factory=list)  # (ft, in2) / (m, m2)


# The nineteen columns of a soil point in input order (the depth comes before them).
SOIL_COLUMNS = (
    "soil_type",
    "earth_pressure_coef",
    "effective_unit_weight",
    "friction_angle",
    "bearing_factor",
    "max_unit_friction",
    "max_unit_bearing",
    "undrained_shear_strength",
    "remolded_shear_strength",
    "blow_count",
    "plasticity_index",
    "cpt_qc",
    "unit_skin_friction",
    "unit_end_bearing",
    "lrfd_friction_factor",
    "lrfd_bearing_factor",
    "method_parameter",
    "z_peak",
    "t_residual",
)


@dataclass
class SoilPoint:
    """One soil data point; the engine interpolates linearly between points.

    A zero asks for the engine's own value where the engine has one (earth pressure coefficient,
    bearing factor, maximum unit friction and bearing: no limit, Z peak, T residual). For a sand
    point the blow count is written where a clay point has its remolded shear strength.
    """

    depth: float = 0.0  # ft / m
    soil_type: Code = "sand"  # "sand", "clay", "silt" or the code
    earth_pressure_coef: float = 0.0
    effective_unit_weight: float = 0.0  # lb/ft3 / kN/m3
    friction_angle: float = 0.0  # degrees
    bearing_factor: float = 0.0
    max_unit_friction: float = 0.0  # psf / kPa
    max_unit_bearing: float = 0.0  # psf / kPa
    undrained_shear_strength: float = 0.0  # psf / kPa
    remolded_shear_strength: float = 0.0  # psf / kPa (clay and silt)
    blow_count: float = 0.0  # sand: SPT blow count; clay for the cone methods: yield stress ratio
    plasticity_index: float = 0.0  # %
    cpt_qc: float = 0.0  # psf / kPa
    unit_skin_friction: float = 0.0  # psf / kPa (general method)
    unit_end_bearing: float = 0.0  # psf / kPa (general method)
    lrfd_friction_factor: float = 1.0
    lrfd_bearing_factor: float = 1.0
    method_parameter: float = 0.0
    z_peak: float = 0.0  # in / mm
    t_residual: float = 0.0

    @property
    def yield_stress_ratio(self) -> float:
        """The yield stress ratio of a clay point (cone-based methods): the input data file holds
        it in the blow count's column, so it is `blow_count` under its own name."""
        return self.blow_count

    @yield_stress_ratio.setter
    def yield_stress_ratio(self, value: float) -> None:
        self.blow_count = value


def layer(top: float, bottom: float, **values) -> List[SoilPoint]:
    """A uniform layer from `top` to `bottom` as its two data points (same values at both).

    `yield_stress_ratio` (clay and silt: the cone-based methods' YSR) is written where the input
    data file holds it, in the blow count's column; a sand layer, or one given both values, is
    refused with an InputError naming the layer.
    """
    if "yield_stress_ratio" in values:
        what = f"layer({top!r}, {bottom!r})"
        ysr = values.pop("yield_stress_ratio")
        if "blow_count" in values:
            raise InputError(None, None, f"{what}: yield_stress_ratio and blow_count share one "
                             "column of the input data file; give one of them")
        soil_type = values.get("soil_type", SoilPoint.soil_type)
        if _by_name(soil_type, SOIL_TYPES) == 1 or (_integer(soil_type) == 1):
            raise InputError(None, None, f"{what}: yield_stress_ratio is a value of clay and "
                             "silt; a sand layer gives its blow_count")
        values["blow_count"] = ysr
    return [SoilPoint(depth=top, **values), SoilPoint(depth=bottom, **values)]


@dataclass
class Options:
    """Options of the methods and of the load-settlement analysis."""

    output_interval: int = 1  # the report prints every n-th penetration
    reduced_unit_values: int = 0  # 1: factored unit values feed the load-settlement analysis
    loading: Code = "compression"  # "compression", "tension" (or the code)
    tension_factor: float = 1.0
    icp_clay_drained: int = 0
    plug: Code = "computed"  # "computed", "plugged", "unplugged" (or the code 0, 1, 2)
    usace_long_pile: int = 0
    usace_critical_depth_option: int = 0  # 0 by density, 1 by stress, 2 usace_critical_depth
    usace_critical_depth: float = 0.0  # ft / m
    verification_depths: List[float] = field(default_factory=list)  # ft / m
    tz_multipliers: List[Tuple[float, float, float]] = field(default_factory=list)
    tip_movements: List[float] = field(default_factory=list)  # in / mm; empty: built-in list
    tip_curve_multipliers: Optional[Tuple[float, float]] = None  # (load, movement)


@dataclass
class Job:
    """One analysis: titles, units, pile, methods, soil profile, options and cone data."""

    title: str = ""
    designer: str = ""
    job_number: str = ""
    units: Code = "english"  # "english", "si" (or the code)
    pile: Pile = field(default_factory=Pile)
    soil: List[SoilPoint] = field(default_factory=list)
    soil_profile_depth: float = 0.0  # ft / m: the deepest soil; the pile must stay above it
    length_increment: float = 1.0  # ft / m
    methods: List[Code] = field(default_factory=lambda: ["FHWA"])
    transfer_method: Code = "FHWA"  # the method whose unit values feed the load-settlement curves
    cone_methods: int = 0  # 1: NGI, ICP/MTD, Fugro and UWA run (when selected)
    options: Options = field(default_factory=Options)
    cpt: List[Tuple[float, float]] = field(default_factory=list)  # (ft, psf) / (m, kPa)
    name: str = "input.dat"  # the input's name in the report header and in messages
    cpt_first_value: int = 1  # the CPT data file's first integer (not used by the engine)
    # names.dat's version label and two header lines, shown at the head of the report; None:
    # ("korva", title, job_number). Job.read of a directory keeps those of its names.dat.
    heading: Optional[Tuple[str, str, str]] = None
    # The file (or the name given to Job.from_text) the job was read from; None for a job built
    # in code. Errors of a run name it; they name the Job's field in every case.
    read_from: Optional[str] = field(default=None, compare=False, repr=False)

    # -- reading -------------------------------------------------------------------------------

    @classmethod
    def read(cls, path, cpt=None) -> "Job":
        """Reads an input data file (and a CPT data file), or the job a directory's names.dat names.

        Without `cpt` an input file `<stem>.inp` takes the cone data of `<stem>.cpt` beside it
        when that file exists. Raises InputError with the file, line and what was expected.
        """
        path = os.fspath(path)
        if _jobfile.is_job_file(path):  # a job file (docs/job-format.md)
            return _jobfile.read_job_file(path)
        heading = None
        if os.path.isdir(path):
            path, found_cpt, heading = _names_dat(path)
            cpt = found_cpt if cpt is None else cpt
        elif cpt is None:
            beside = os.path.splitext(path)[0] + ".cpt"
            cpt = beside if os.path.isfile(beside) else None
        # Messages name the file as given; the job keeps its base name (report header, write).
        job = _parse_input(_read_text(path, "input data file"), path)
        job.name = os.path.basename(path)
        job.read_from = path
        # The heading a written job would have anyway is kept as the default (None), so that a
        # job written and read back is equal to the job it was.
        job.heading = None if heading == ("korva", job.title, job.job_number) else heading
        if cpt is not None:
            cpt = os.fspath(cpt)
            job.cpt, job.cpt_first_value = _parse_cpt(_read_text(cpt, "CPT data file"), cpt)
        return job

    @classmethod
    def from_text(cls, text: str, cpt_text: str = "", name: str = "input.dat") -> "Job":
        """A job from the text of an input data file (and of a CPT data file)."""
        job = _parse_input(text, name)
        job.read_from = name
        if cpt_text:
            job.cpt, job.cpt_first_value = _parse_cpt(cpt_text, name + " (CPT data)")
        return job

    # -- writing -------------------------------------------------------------------------------

    def to_toml(self, lossy: bool = False) -> str:
        """The job as a job file in TOML (docs/job-format.md)."""
        return _jobfile.job_file_text(self, "toml", lossy)

    def to_json(self, lossy: bool = False) -> str:
        """The job as a job file in JSON (docs/job-format.md)."""
        return _jobfile.job_file_text(self, "json", lossy)

    def input_text(self) -> str:
        """The input data file the engine reads."""
        return _format_input(self)

    def cpt_text(self) -> str:
        """The CPT data file: a count record and one (depth, cone resistance) record per point."""
        lines = [f"{self.cpt_first_value} {len(self.cpt)}"]
        lines += [f"{_real(d, 'cpt depth')} {_real(q, 'cpt qc')}" for d, q in self.cpt]
        return "\n".join(lines) + "\n"

    def write(self, directory) -> str:
        """Writes names.dat, the input data file and the CPT data file into `directory`.

        The input data file takes the job's name ("pile.inp"); the CPT data file, the report and
        the plot data file of a later `korva run` take its stem (pile.cpt, pile.out, pile.plt).
        Returns the directory.
        """
        name = os.path.basename(_text_line(self.name, "name")) or "input.dat"
        stem = os.path.splitext(name)[0] or "input"
        directory = os.fspath(directory)
        os.makedirs(directory, exist_ok=True)
        files = {
            name: self.input_text(),
            f"{stem}.cpt": self.cpt_text(),
            "names.dat": "\n".join(
                list(self.heading_lines()) + ["1"]
                + [name, f"{stem}.out", f"{stem}.plt", f"{stem}.cpt"]
            )
            + "\n",
        }
        for file_name, text in files.items():
            with open(os.path.join(directory, file_name), "wb") as f:
                f.write(_bytes(text))
        return directory

    def heading_lines(self) -> Tuple[str, str, str]:
        """The version label and the two header lines the report shows (names.dat's first three)."""
        label, line_1, line_2 = (
            ("korva", self.title, self.job_number) if self.heading is None else self.heading)
        return (_text_line(label, "heading version label"),
                _text_line(line_1, "heading line 1"), _text_line(line_2, "heading line 2"))

    def __getstate__(self):
        # Pickled without the texts kept for the engine (they are made again on the next run).
        state = dict(self.__dict__)
        state.pop("_cached_texts", None)
        return state

    def copy(self) -> "Job":
        """A deep copy: changing it leaves this job as it is."""
        return _deep_copy(self)

    # -- running -------------------------------------------------------------------------------

    def _state(self) -> tuple:
        """Every value the texts are made of, as a tuple compared with the texts' last state."""
        p, o = self.pile, self.options
        return (
            self.title, self.designer, self.job_number, self.units, self.soil_profile_depth,
            self.length_increment, tuple(self.methods), self.transfer_method, self.cone_methods,
            self.name, self.cpt_first_value, tuple(map(tuple, self.cpt)), self.heading,
            tuple([tuple(vars(point).values()) for point in self.soil]),
            tuple(vars(p).values())[:-1], tuple(map(tuple, p.section_table)),
            tuple(vars(o).values())[:-4], tuple(o.verification_depths),
            tuple(map(tuple, o.tz_multipliers)), tuple(o.tip_movements),
            None if o.tip_curve_multipliers is None else tuple(o.tip_curve_multipliers),
        )

    def _texts(self):
        """The engine's job texts, made again only when a value has changed since last time."""
        state = self._state()
        cached = self.__dict__.get("_cached_texts")
        if cached is None or cached[0] != state:
            # The name is a line of the control lines (names.dat): a line break would add lines.
            _text_line(self.name, "name")
            texts = _korva.JobTexts(_bytes(self.input_text()),
                                    _bytes(self.cpt_text()) if self.cpt else b"",
                                    _bytes(self.name),
                                    tuple(_bytes(line) for line in self.heading_lines()))
            cached = (state, texts)
            self.__dict__["_cached_texts"] = cached
        return cached[1]

    def run(self, report: bool = True):
        """Runs the job in memory and returns its Result; raises InputError when the run stops,
        and when it gives a capacity, force or movement that is not a finite number (the error's
        `result.non_finite` says which, where).

        With report=False the report and plot data texts are not kept (a little faster, less
        memory); every number of the result is there all the same.
        """
        from ._result import Result

        texts = self._texts()
        try:
            return Result._checked(_korva.run(texts, report))
        except InputError as e:
            raise _located(self, e) from None

    def length_study(self, lengths, workers: Optional[int] = None):
        """Capacity against pile length: the job run once per embedded length (ft / m below the
        ground), each run a pile of its own with `pile.length` set to that length plus the
        stickup, on `workers` threads (None: one per core). Returns a pandas DataFrame with one
        row per method and length: method, length (as asked), tip_length (the run's last
        penetration), skin_friction, end_bearing, ultimate, plugged, printed;
        `attrs["units"]` holds the length and force units.

        A row of `run().capacity` is the job's own pile read at a shallower penetration; for NGI,
        ICP/MTD, Fugro, UWA and FHWA (clay, toe factor) that is not the capacity of a pile that
        ends there. This is. Raises InputError (naming the length) when a run stops, ValueError
        for a length that is not a positive finite number.
        """
        import pandas as pd

        from ._run import run_many

        values = [float(v) for v in lengths]
        if not values:
            raise ValueError("length_study needs at least one length")
        for v in values:
            if not (v > 0.0 and math.isfinite(v)):
                raise ValueError(f"a pile length of {v!r} cannot be studied: it must be positive")
        stickup = float(self.pile.stickup)
        jobs = []
        for v in values:
            job = self.copy()
            job.pile.length = v + stickup
            jobs.append(job)
        results = run_many(jobs, workers=workers or 0, errors="return", report=False)
        unit = unit_of("pile.length", self.units)
        rows = []
        for v, result in zip(values, results):
            if isinstance(result, InputError):
                raise InputError(result.file, result.line,
                                 f"embedded length {v:g} {unit}: {result.message}",
                                 result.result, result.field)
            for info in result.method_info:
                a = result.arrays(info["name"])
                rows.append((info["name"], v, float(a["length"][-1]),
                             float(a["skin_friction"][-1]), float(a["end_bearing"][-1]),
                             float(a["ultimate"][-1]), bool(a["plugged"][-1]),
                             bool(info["printed"])))
        columns = ["method", "length", "tip_length", "skin_friction", "end_bearing", "ultimate",
                   "plugged", "printed"]
        frame = pd.DataFrame(rows, columns=columns)
        english = _code(self.units, UNIT_SYSTEMS, "units") == 1
        frame.attrs["units"] = {"length": unit, "force": "kip" if english else "kN"}
        return frame


# The Job's fields of each line of the input data file `_format_input` writes, in line order.
def _deck_fields(job: Job) -> List[str]:
    opt, pile = job.options, job.pile
    names = ["title", "designer", "job_number", "units, options.output_interval, pile.end",
             "pile (perimeter, tip_area, outside_diameter, inside_diameter, elastic_modulus, "
             "length, stickup)",
             "pile (end_section_length, end_section_inside_diameter, batter_angle)",
             "pile.zero_friction_length, length_increment, pile.type, pile.taper_angle, "
             "transfer_method, cone_methods, options.reduced_unit_values",
             "methods", "soil_profile_depth, pile.section_area"]
    for i in range(len(job.soil)):
        names += [f"soil[{i}]", f"soil[{i}]"]

    def listed(name, count):
        names.extend([name] * (2 + count) if count else [name])

    listed("options.verification_depths", len(opt.verification_depths))
    names += ["options.loading, options.tension_factor",
              "options.icp_clay_drained, options.plug, options.usace_long_pile",
              "pile.section_table, pile.section_area_mode"]
    names += [f"pile.section_table[{j}]" for j in range(len(pile.section_table))]
    names.append("options.usace_critical_depth_option, options.usace_critical_depth")
    listed("options.tz_multipliers", len(opt.tz_multipliers))
    listed("options.tip_movements", len(opt.tip_movements))
    names += ["options.tip_curve_multipliers"] * (1 if opt.tip_curve_multipliers is None else 2)
    return names


# The value a check's message names -> the Job's field.
_NAMED_FIELDS = (
    ("the pile perimeter", "pile.perimeter"),
    ("the outside diameter", "pile.outside_diameter"),
    ("the batter angle", "pile.batter_angle"),
    ("the pile type", "pile.type"),
    ("the modulus of elasticity", "pile.elastic_modulus"),
    ("the taper angle", "pile.taper_angle"),
    ("the tension factor", "options.tension_factor"),
    ("the cross-section area from the pile dimensions",
     "pile.outside_diameter, pile.inside_diameter, pile.tip_area"),
    ("the cross-section area is", "pile.section_area"),
    ("the section area mode", "pile.section_area_mode, pile.section_table"),
)
_SOIL_VALUE = re.compile(r"^the (soil type|depth|effective unit weight|friction angle) of soil "
                         r"point (\d+)")
_SECTION_VALUE = re.compile(r"^the (distance|area) of section row (\d+)")


def _field_of(job: Job, error: InputError) -> Optional[str]:
    """The Job's field a stopped run's message is about, or None."""
    message = error.message
    m = _SOIL_VALUE.match(message)
    if m:
        return f"soil[{int(m[2]) - 1}].{m[1].replace(' ', '_')}"
    m = _SECTION_VALUE.match(message)
    if m:
        return f"pile.section_table[{int(m[2]) - 1}]"
    for phrase, name in _NAMED_FIELDS:
        if message.startswith(phrase):
            return name
    if "DEEPEST SOIL PROFILE" in message:
        return "soil_profile_depth, pile.length"
    if "NUMBERS OF SEGMENT" in message:
        return "length_increment, soil_profile_depth"
    if error.line is not None:
        names = _deck_fields(job)
        if 1 <= error.line <= len(names):
            return names[error.line - 1]
    return None


def _located(job: Job, error: InputError) -> InputError:
    """A stopped run's error naming the Job's field rather than a line of the input data file
    written for the run (a job built in code has no file; a job read from one is written again,
    so its lines need not be the file's). Other errors are returned as they are."""
    if error.result is None or error.result.status == 0:
        return error
    name = _field_of(job, error)
    if name is None:
        return error
    file = job.name if job.read_from is not None else None
    return InputError(file, None, error.message, error.result, name)


def _deep_copy(job: Job) -> Job:
    copy = replace(
        job,
        pile=replace(job.pile, section_table=list(job.pile.section_table)),
        soil=[replace(p) for p in job.soil],
        methods=list(job.methods),
        options=replace(
            job.options,
            verification_depths=list(job.options.verification_depths),
            tz_multipliers=list(job.options.tz_multipliers),
            tip_movements=list(job.options.tip_movements),
        ),
        cpt=list(job.cpt),
    )
    if "_cached_texts" in job.__dict__:
        copy.__dict__["_cached_texts"] = job.__dict__["_cached_texts"]
    return copy


def _bytes(text: str) -> bytes:
    """The bytes of a text as the engine reads it: one byte per character (Latin-1), so a file
    in any 8-bit code page reads and writes back unchanged; other characters become "?"."""
    return text.encode("latin-1", "replace")


# The most a reader takes: a file of 256 MiB and a line of 1 MiB (those of the engine's readers).
MAX_FILE_BYTES = 256 * 1024 * 1024
MAX_LINE_BYTES = 1024 * 1024


def _read_bytes(path: str, what: str) -> bytes:
    """The bytes of the file at `path`, read within the limits: a regular file larger than
    MAX_FILE_BYTES is refused before it is read, and any other file (a pipe, a device) as soon
    as it has given more; a line longer than MAX_LINE_BYTES as soon as it is seen. Raises
    InputError for a directory, a file that cannot be opened or read, and a file past a limit.
    """
    a_file = ("an " if what[0] in "aeiou" else "a ") + what
    try:
        f = open(path, "rb", buffering=0)
    except IsADirectoryError:
        raise InputError(path, None, f"expected {a_file}, found a directory") from None
    except OSError as e:
        raise InputError(path, None, f"cannot open the {what} ({e.strerror})") from None
    with f:
        mode_and_size = os.fstat(f.fileno())
        if stat.S_ISDIR(mode_and_size.st_mode):
            raise InputError(path, None, f"expected {a_file}, found a directory")
        if mode_and_size.st_size > MAX_FILE_BYTES:
            raise InputError(path, None, f"expected {a_file} of at most "
                             f"{MAX_FILE_BYTES >> 20} MiB, found {mode_and_size.st_size:,} bytes")
        chunks, total, line, run = [], 0, 1, 0  # run: the bytes of the line not yet ended
        while True:
            try:
                # A chunk is at most 1 MiB, so a line too long always runs past a chunk's end.
                chunk = f.read(min(MAX_LINE_BYTES, MAX_FILE_BYTES + 1 - total))
            except OSError as e:
                raise InputError(path, None, f"cannot read the {what} ({e.strerror})") from None
            if not chunk:
                break
            total += len(chunk)
            if total > MAX_FILE_BYTES:
                raise InputError(path, None, f"expected {a_file} of at most "
                                 f"{MAX_FILE_BYTES >> 20} MiB, found more")
            first = chunk.find(b"\n")
            if first < 0:
                run += len(chunk)
            elif run + first <= MAX_LINE_BYTES:
                line += chunk.count(b"\n")
                run = len(chunk) - chunk.rfind(b"\n") - 1
            else:
                run += first
            if run > MAX_LINE_BYTES:
                raise InputError(path, line, "expected a line of at most 1 MiB (1,048,576 "
                                 "bytes), found a longer one")
            chunks.append(chunk)
    return b"".join(chunks)


def _read_text(path: str, what: str) -> str:
    return _read_bytes(path, what).decode("latin-1")


def _names_dat(directory: str):
    """The input data file, the CPT data file (or None) and the heading (version label and two
    header lines) of a directory's names.dat."""
    names = os.path.join(directory, "names.dat")
    # Lines end at a line feed, as the engine reads them (not at the other breaks of Python's
    # splitlines, such as U+0085, a printable byte in some 8-bit code pages).
    text = _read_text(names, "control file")
    lines = [line[:-1] if line.endswith("\r") else line for line in text.split("\n")]
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) < 8:
        raise InputError(names, len(lines), "expected 8 lines (the last four are file paths)")
    input_path, cpt_path = lines[4].strip(), lines[7].strip()
    cpt = os.path.join(directory, cpt_path) if cpt_path else None
    return os.path.join(directory, input_path), cpt, (lines[0], lines[1], lines[2])


# -- the input data file ----------------------------------------------------------------------

_INT, _REAL = "I", "R"


def _real(value, what: str) -> str:
    v = float(value)
    if not math.isfinite(v):
        raise ValueError(f"{what}: {value!r} is not a finite number")
    return repr(v)


def _int(value, what: str) -> str:
    if isinstance(value, float) and not value.is_integer():
        raise ValueError(f"{what}: {value!r} is not an integer")
    return str(int(value))


def _reals(values, what: str) -> str:
    """Reals separated by blanks, in the shortest text that reads back to the same double."""
    v = list(map(float, values))
    if not math.isfinite(sum(v)):
        for x in v:
            _real(x, what)
    return " ".join(map(repr, v))


# Characters that would break a line of a file the engine reads (C0 controls and DEL). Those of
# 0x80..0x9F stay: in 8-bit code pages such as Windows-1252 they are printable.
_CONTROL = re.compile(r"[\x00-\x1f\x7f]")


def _text_line(text: str, what: str) -> str:
    """`text` when it can be one line of the input data file or of names.dat; InputError naming
    the field when it holds a line break or another control character."""
    if not isinstance(text, str):
        raise InputError(None, None, f"{what}: expected a text, found {type(text).__name__}")
    bad = _CONTROL.search(text)
    if bad:
        kind = "a line break" if bad.group() in "\n\r" else "a control character"
        raise InputError(None, None, f"{what}: {kind} ({bad.group()!r}) at character "
                         f"{bad.start() + 1}; a {what} is one line of printable characters")
    return text


def _soil_records(p: SoilPoint, i: int) -> str:
    what = f"soil point {i}"
    soil_type = p.soil_type
    if isinstance(soil_type, str):
        soil_type = _code(soil_type, SOIL_TYPES, what + " soil type")
    first = (p.depth, soil_type, p.earth_pressure_coef, p.effective_unit_weight,
             p.friction_angle, p.bearing_factor)
    # A sand point gives its blow count in the place of the remolded shear strength.
    sand = float(soil_type) == 1.0
    remolded = p.blow_count if sand else p.remolded_shear_strength
    blow = 0.0 if sand else p.blow_count
    second = (p.max_unit_friction, p.max_unit_bearing, p.undrained_shear_strength, remolded, blow,
              p.plasticity_index, p.cpt_qc, p.unit_skin_friction, p.unit_end_bearing,
              p.lrfd_friction_factor, p.lrfd_bearing_factor, p.method_parameter, p.z_peak,
              p.t_residual)
    return _reals(first, what) + "\n" + _reals(second, what)


def _format_input(job: Job) -> str:
    pile, opt = job.pile, job.options
    units = _code(job.units, UNIT_SYSTEMS, "units")
    flags = [0] * 9
    for m in job.methods:
        flags[_method_code(m, "methods") - 1] = 1
    out = [
        _text_line(job.title, "title"),
        _text_line(job.designer, "designer"),
        _text_line(job.job_number, "job number"),
        f"{units} {_int(opt.output_interval, 'output interval')} {len(job.soil)} "
        f"{_code(pile.end, END_CONDITIONS, 'pile end')}"
        "   units, output interval, soil points, end condition",
        _reals((pile.perimeter, pile.tip_area, pile.outside_diameter, pile.inside_diameter,
                pile.elastic_modulus, pile.length, pile.stickup), "pile")
        + "   perimeter, tip area, OD, ID, E, total length, stickup",
        _reals((pile.end_section_length, pile.end_section_inside_diameter, pile.batter_angle),
               "pile") + "   end section length and ID, batter angle",
        f"{_real(pile.zero_friction_length, 'zero friction length')} "
        f"{_real(job.length_increment, 'length increment')} "
        f"{_code(pile.type, PILE_TYPES, 'pile type')} {_real(pile.taper_angle, 'taper angle')} "
        f"{_method_code(job.transfer_method, 'transfer method', any_number=True)} "
        f"{_int(job.cone_methods, 'cone methods')} "
        f"{_int(opt.reduced_unit_values, 'reduced unit values')}"
        "   ZFL, increment, pile type, taper, transfer method, cone methods, reduced values",
        " ".join(map(str, flags)) + "   methods",
        _reals((job.soil_profile_depth, pile.section_area), "soil profile depth")
        + "   soil profile depth, section area",
    ]
    out += [_soil_records(p, i) for i, p in enumerate(job.soil, 1)]
    _optional_list(out, [_real(d, "verification depth") for d in opt.verification_depths])
    out.append(f"{_code(opt.loading, LOADING_TYPES, 'loading')} "
               f"{_real(opt.tension_factor, 'tension factor')}   loading type, tension factor")
    out.append(f"{_int(opt.icp_clay_drained, 'icp_clay_drained')} "
               f"{_code(opt.plug, PLUG_OPTIONS, 'plug')} "
               f"{_int(opt.usace_long_pile, 'usace_long_pile')}"
               "   ICP clay drained, plug option, USACE long pile")
    out.append(f"{len(pile.section_table)} {_int(pile.section_area_mode, 'section_area_mode')}"
               "   section table rows, section area mode")
    out += [_reals(row, "section table") for row in pile.section_table]
    out.append(f"{_int(opt.usace_critical_depth_option, 'usace_critical_depth_option')} "
               f"{_real(opt.usace_critical_depth, 'usace_critical_depth')}"
               "   USACE critical depth option and depth")
    _optional_list(out, [_reals(row, "t-z multipliers") for row in opt.tz_multipliers])
    _optional_list(out, [_real(d, "tip movement") for d in opt.tip_movements])
    if opt.tip_curve_multipliers is None:
        out.append("0")
    else:
        out += ["1", _reals(opt.tip_curve_multipliers, "tip curve multipliers")]
    return "\n".join(out) + "\n"


def _optional_list(out: list, records: Sequence[str]) -> None:
    """An option 1, the count and one record per entry; option 0 when the list is empty."""
    if records:
        out += ["1", str(len(records))]
        out += records
    else:
        out.append("0")


class _Reader:
    """Reads records with the engine's own record reader (same rules, same messages)."""

    def __init__(self, text: str, name: str):
        self.name = name
        self.records = _korva.TextRecords(_bytes(text), _bytes(name))

    def __call__(self, record: str, *fields):
        try:
            values, self.lines = self.records.record(record, list(fields))
        except ValueError as e:
            raise InputError.from_message(str(e)) from None
        return values

    def text(self, record: str) -> str:
        try:
            return self.records.text(record)
        except ValueError as e:
            raise InputError.from_message(str(e)) from None

    def count(self, index: int, value: int, what: str, maximum: int) -> int:
        try:
            self.records.check_count(self.lines[index], value, what, maximum)
        except ValueError as e:
            raise InputError.from_message(str(e)) from None
        return value

    def counted(self, what: str, maximum: int) -> int:
        (n,) = self(what, (_INT, what))
        return self.count(0, n, what, maximum)


def _parse_input(text: str, name: str) -> Job:
    r = _Reader(text, name)
    job = Job(name=name)
    job.title = r.text("the project title")[:72].rstrip()
    job.designer = r.text("the designer")[:72].rstrip()
    job.job_number = r.text("the job number")[:72].rstrip()
    units, interval, n, end = r("the units and counts record", (_INT, "the unit system"),
                                (_INT, "the output interval"), (_INT, "the number of soil points"),
                                (_INT, "the end condition"))
    r.count(2, n, "the number of soil points", 80)
    if n == 0:
        r.records.fail(r.lines[2], "the number of soil points is 0, at least 1 is needed")
    job.units = _name(units, UNIT_SYSTEMS)
    pile, opt = job.pile, job.options
    opt.output_interval = interval
    pile.end = _name(end, END_CONDITIONS)
    (pile.perimeter, pile.tip_area, pile.outside_diameter, pile.inside_diameter,
     pile.elastic_modulus, pile.length, pile.stickup) = r(
        "the pile record", (_REAL, "the pile perimeter"), (_REAL, "the tip area"),
        (_REAL, "the outside diameter"), (_REAL, "the inside diameter"),
        (_REAL, "the modulus of elasticity"), (_REAL, "the pile length"),
        (_REAL, "the stickup length"))
    (pile.end_section_length, pile.end_section_inside_diameter, pile.batter_angle) = r(
        "the end section record", (_REAL, "the end section length"),
        (_REAL, "the end section inside diameter"), (_REAL, "the batter angle"))
    (pile.zero_friction_length, job.length_increment, pile_type, pile.taper_angle, transfer,
     job.cone_methods, opt.reduced_unit_values) = r(
        "the options record", (_REAL, "the zero friction length"),
        (_REAL, "the length increment"), (_INT, "the pile type"), (_REAL, "the taper angle"),
        (_INT, "the transfer method"), (_INT, "the soil table option"),
        (_INT, "the reduced unit values option"))
    pile.type = _name(pile_type, PILE_TYPES)
    job.transfer_method = _name(transfer, METHODS)
    flags = r("the method flags record", *[(_INT, f"method flag {m}") for m in range(1, 10)])
    job.methods = [METHODS[m] for m in range(1, 10) if flags[m - 1] == 1]
    job.soil_profile_depth, pile.section_area = r(
        "the soil depth record", (_REAL, "the soil profile depth"),
        (_REAL, "the cross section area"))
    job.soil = [_parse_point(r, i) for i in range(1, n + 1)]
    _parse_options(r, job)
    return job


def _parse_point(r: _Reader, i: int) -> SoilPoint:
    suffix = f" of soil point {i}"
    names = ("the depth", "the soil type", "the earth pressure coefficient",
             "the effective unit weight", "the friction angle", "the bearing capacity factor",
             "the maximum unit friction", "the maximum unit bearing",
             "the undrained shear strength", "the remolded shear strength", "the blow count",
             "the plasticity index", "the cone resistance", "the unit skin friction",
             "the unit end bearing", "the LRFD friction factor", "the LRFD bearing factor",
             "the method parameter", "the Z peak", "the T residual")
    first = r(f"soil point {i} (first record)", *[(_REAL, n + suffix) for n in names[:6]])
    second = r(f"soil point {i} (second record)", *[(_REAL, n + suffix) for n in names[6:]])
    values = dict(zip(("depth",) + SOIL_COLUMNS, first + second))
    if values["soil_type"] == 1.0:
        # The blow count of a sand point stands in the place of the remolded shear strength.
        values["blow_count"] = values["remolded_shear_strength"]
        values["remolded_shear_strength"] = 0.0
    code = values["soil_type"]
    values["soil_type"] = SOIL_TYPES.get(int(code), code) if float(code).is_integer() else code
    return SoilPoint(**values)


def _parse_list(r: _Reader, option: str, count: str, maximum: int, read_one) -> list:
    (flag,) = r(option, (_INT, option))
    if flag != 1:
        return []
    n = r.counted(count, maximum)
    return [read_one(j) for j in range(1, n + 1)]


def _parse_options(r: _Reader, job: Job) -> None:
    opt, pile = job.options, job.pile
    opt.verification_depths = _parse_list(
        r, "the verification option", "the number of verification depths", 100,
        lambda j: r(f"verification depth {j}", (_REAL, f"verification depth {j}"))[0])
    loading, opt.tension_factor = r("the loading record", (_INT, "the loading type"),
                                    (_REAL, "the tension factor"))
    opt.loading = _name(loading, LOADING_TYPES)
    opt.icp_clay_drained, plug, opt.usace_long_pile = r(
        "the method options record", (_INT, "the ICP clay drainage option"),
        (_INT, "the plug option"), (_INT, "the long pile option"))
    opt.plug = _name(plug, PLUG_OPTIONS)
    rows, pile.section_area_mode = r("the section table record",
                                     (_INT, "the number of section rows"),
                                     (_INT, "the section area mode"))
    r.count(0, rows, "the number of section rows", 100)
    pile.section_table = [
        tuple(r(f"section row {j}", (_REAL, f"the distance of section row {j}"),
                (_REAL, f"the area of section row {j}")))
        for j in range(1, rows + 1)
    ]
    opt.usace_critical_depth_option, opt.usace_critical_depth = r(
        "the critical depth record", (_INT, "the critical depth option"),
        (_REAL, "the critical depth"))
    opt.tz_multipliers = _parse_list(
        r, "the t-z multiplier option", "the number of t-z multiplier rows", 100,
        lambda j: tuple(r(f"t-z multiplier row {j}",
                          (_REAL, f"the depth of t-z multiplier row {j}"),
                          (_REAL, f"the load transfer multiplier of t-z multiplier row {j}"),
                          (_REAL, f"the movement multiplier of t-z multiplier row {j}"))))
    opt.tip_movements = _parse_list(
        r, "the tip movement option", "the number of tip movements", 20,
        lambda j: r(f"tip movement {j}", (_REAL, f"tip movement {j}"))[0])
    (flag,) = r("the tip curve option", (_INT, "the tip curve option"))
    if flag == 1:
        opt.tip_curve_multipliers = tuple(r("the tip curve multipliers record",
                                            (_REAL, "the tip load multiplier"),
                                            (_REAL, "the tip movement multiplier")))


def _parse_cpt(text: str, name: str):
    r = _Reader(text, name)
    first, n = r("the CPT count record", (_INT, "the first value of the CPT count record"),
                 (_INT, "the number of CPT points"))
    r.count(1, n, "the number of CPT points", 1000)
    points = [
        tuple(r(f"CPT point {j}", (_REAL, f"the depth of CPT point {j}"),
                (_REAL, f"the cone resistance of CPT point {j}")))
        for j in range(1, n + 1)
    ]
    return points, first
