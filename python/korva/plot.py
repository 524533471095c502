"""The figures of `korva plot` as matplotlib Axes: each function draws into `ax` (a new figure's
Axes when None) and returns it. Depths and pile lengths point down, as on a boring log.
"""

from __future__ import annotations

from typing import Iterable, Optional, Union

import numpy as np

from . import _korva
from ._job import METHODS


# One colour per method by name, from the engine's method table: the same as in the figures and
# on the page of the command.
_METHOD_COLOURS = {row["name"]: row["colour"] for row in _korva.methods()}
_SOIL_NAMES = {1: "sand", 2: "clay", 3: "silt"}


def colour(method) -> str:
    """The colour of a method (name or id) in every figure."""
    return _METHOD_COLOURS.get(METHODS.get(method, str(method)), "C9")


def _axes(ax):
    if ax is None:
        import matplotlib.pyplot as plt

        _, ax = plt.subplots()
    return ax


def _depth_down(ax, label: str):
    ax.set_ylabel(label)
    if not ax.yaxis_inverted():
        ax.invert_yaxis()
    ax.xaxis.set_label_position("top")
    ax.xaxis.tick_top()
    ax.grid(True, alpha=0.3)


def _soil_lines(ax, result, along_pile: bool, deepest: float):
    """Layer boundaries (where the soil type changes), the water table and the soil names, down
    to `deepest` (in the axis' measure)."""
    given = result.input
    depth, kind = np.asarray(given["soil_depth"]), np.asarray(given["soil_type"])
    scale = 1.0
    if along_pile:
        scale = 1.0 / max(np.cos(np.radians(given["batter_angle"])), 1e-6)
    tops = [0] + [i for i in range(1, len(depth)) if kind[i] != kind[i - 1]]
    bottoms = tops[1:] + [len(depth) - 1]
    for top, bottom in zip(tops, bottoms):
        upper, lower = depth[top] * scale, min(depth[bottom] * scale, deepest)
        if upper >= deepest:
            break
        if top > 0:
            ax.axhline(upper, color="0.6", linewidth=0.8)
        middle = 0.5 * (upper + lower)
        ax.annotate(_SOIL_NAMES.get(int(kind[top]), "?"), xy=(1.01, middle),
                    xycoords=("axes fraction", "data"), va="center", fontsize="small")
    if given["water_table_depth"] * scale < deepest:
        ax.axhline(given["water_table_depth"] * scale, color="tab:cyan", linestyle="-.",
                   linewidth=1, label="water table")


def capacity(result, method: Union[str, int], ax=None):
    """Skin friction, end bearing (self weight under tension) and ultimate capacity of one
    method against the pile length below ground, at every penetration; layer boundaries, the
    water table and, for an open pile, the penetrations where the soil plug governs."""
    ax = _axes(ax)
    a, u = result.arrays(method), result.units
    second = "self weight" if result.tension else "end bearing"
    ax.plot(a["skin_friction"], a["length"], "--", color=colour(method), label="skin friction")
    ax.plot(a["end_bearing"], a["length"], ":", color=colour(method), label=second)
    ax.plot(a["ultimate"], a["length"], color=colour(method), label="ultimate capacity",
            linewidth=2)
    name = METHODS.get(method, str(method))
    info = next((i for i in result.method_info if i["name"] == name), None)
    if info and info["plug_column"] and a["plugged"].any():
        ax.plot(a["end_bearing"][a["plugged"]], a["length"][a["plugged"]], "*", color="k",
                markersize=4, label="plug governs")
    _soil_lines(ax, result, along_pile=True, deepest=float(a["length"].max()))
    ax.set_xlabel(f"capacity ({u['force']})")
    _depth_down(ax, f"pile length below ground ({u['length']})")
    ax.set_title(name)
    ax.legend(fontsize="small")
    return ax


def _selected(result) -> list:
    """The methods the job selected (their tables are printed), in the order they ran."""
    return [i["name"] for i in result.method_info if i["printed"]]


def ultimate(result, methods: Optional[Iterable] = None, ax=None, load: Optional[float] = None):
    """The ultimate capacity of the selected methods (or of `methods`) against the penetration:
    the rows of this run's pile (for piles that end at each length, see `length_study`); with
    `load` a vertical line at that load and, per method, the shallowest row that reaches it."""
    ax = _axes(ax)
    u = result.units
    for name in methods or _selected(result):
        a = result.arrays(name)
        ax.plot(a["ultimate"], a["length"], color=colour(name), label=str(name))
        if load is not None:
            reached = np.nonzero(a["ultimate"] >= load)[0]
            if len(reached):
                ax.plot(load, a["length"][reached[0]], "o", color=colour(name))
    if load is not None:
        ax.axvline(load, color="k", linewidth=1)
    ax.set_xlabel(f"ultimate capacity ({u['force']})")
    _depth_down(ax, f"pile length below ground ({u['length']})")
    ax.legend()
    return ax


def unit_side_friction(result, methods: Optional[Iterable] = None, ax=None):
    """The unit side friction of the selected methods (or of `methods`) against the tip depth."""
    ax = _axes(ax)
    u = result.units
    for name in methods or _selected(result):
        a = result.arrays(name)
        ax.plot(a["unit_side_friction"], a["depth"], color=colour(name), label=str(name))
    ax.set_xlabel(f"unit side friction ({u['stress']})")
    _depth_down(ax, f"depth ({u['length']})")
    ax.legend()
    return ax


def length_study(study, methods: Optional[Iterable] = None, ax=None,
                 load: Optional[float] = None):
    """Capacity against pile length: the ultimate capacity of each pile of `study` (the
    DataFrame of `Job.length_study`) against its embedded length, for the selected methods (or
    `methods`); with `load` a vertical line at that load and, per method, the shortest pile that
    carries it."""
    ax = _axes(ax)
    units = study.attrs.get("units", {"length": "ft", "force": "kip"})
    length, force = units["length"], units["force"]
    names = list(methods) if methods else list(
        dict.fromkeys(study[study["printed"]]["method"]))
    for name in names:
        rows = study[study["method"] == name]
        ax.plot(rows["ultimate"], rows["length"], ".-", color=colour(name), label=str(name))
        if load is not None:
            carried = rows[rows["ultimate"] >= load]
            if len(carried):
                ax.plot(load, carried["length"].iloc[0], "o", color=colour(name))
    if load is not None:
        ax.axvline(load, color="k", linewidth=1)
    ax.set_xlabel(f"ultimate capacity of the pile ending there ({force})")
    _depth_down(ax, f"embedded length ({length})")
    ax.legend()
    return ax


def load_settlement(result, ax=None):
    """Head load against head movement, and tip load against tip movement, movement down."""
    ax = _axes(ax)
    ls, u = result.settlement_arrays(), result.units
    ax.plot(ls["head_load"], ls["head_movement"], marker="o", label="pile head")
    ax.plot(ls["tip_load"], ls["tip_movement"], marker="s", label="pile tip")
    ax.set_xlabel(f"load ({u['force']})")
    _depth_down(ax, f"movement ({u['movement']})")
    ax.legend()
    return ax


def load_distribution(result, ax=None):
    """Axial load along the pile for each tip movement, position down from the pile head; the
    ground line where the pile has stickup."""
    ax = _axes(ax)
    u = result.units
    for d in result.settlement_arrays()["distributions"]:
        ax.plot(d["load"], d["position"], label=f"tip movement {d['tip_movement']:g}")
    stickup = result.input["stickup_length"]
    if stickup > 0:
        ax.axhline(stickup, color="0.4", linewidth=1, label="ground")
    ax.set_xlabel(f"axial load ({u['force']})")
    _depth_down(ax, f"distance from pile head ({u['length']})")
    ax.legend(fontsize="small")
    return ax


def tz_curves(result, ax=None, every: int = 1, verification: bool = False):
    """The t-z curves at the analysis nodes (every `every`-th), load transfer against movement;
    with verification=True the curves printed at the verification depths instead."""
    ax = _axes(ax)
    u = result.units
    if verification:
        curves = [c for c in result._raw.verification if c["in_range"]]
    else:
        curves = result.settlement_arrays()["node_curves"][::max(every, 1)]
    for c in curves:
        ax.plot(c["movement"], c["load"], label=f"{c['depth']:g} {u['length']}")
    ax.set_xlabel(f"movement ({u['movement']})")
    ax.set_ylabel(f"load transfer ({u['load_transfer']})")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize="small")
    return ax


def tip_curve(result, ax=None):
    """The tip load-movement (q-w) curve."""
    ax = _axes(ax)
    u = result.units
    c = result.settlement_arrays()["tip_curve"]
    ax.plot(c["movement"], c["load"], marker="o")
    ax.set_xlabel(f"tip movement ({u['movement']})")
    ax.set_ylabel(f"tip load ({u['force']})")
    ax.grid(True, alpha=0.3)
    return ax


def cone_resistance(source, ax=None):
    """The cone resistance profile of a Result (as the engine read it) or of a Job: the CPT data
    file's points, or without them the cone resistance column of the soil points."""
    ax = _axes(ax)
    if hasattr(source, "settlement_arrays"):
        given = source.input
        depth, qc = given["cpt_depth"], given["cpt_qc"]
        if len(depth) == 0:
            depth, qc = given["soil_depth"], given["cpt_qc_column"]
        english = source.units["system"] == "english"
    else:
        points = np.asarray(source.cpt, dtype=float).reshape(-1, 2)
        depth, qc = points[:, 0], points[:, 1]
        if len(depth) == 0:
            depth = np.array([p.depth for p in source.soil], dtype=float)
            qc = np.array([p.cpt_qc for p in source.soil], dtype=float)
        english = source.units in (1, "english")
    ax.plot(qc, depth, marker=".")
    ax.set_xlabel(f"cone resistance ({'psf' if english else 'kPa'})")
    _depth_down(ax, f"depth ({'ft' if english else 'm'})")
    return ax
