"""The figures of `korva plot` as matplotlib Axes: each function draws into `ax` (a new figure's
Axes when None) and returns it. Depths and pile lengths point down, as on a boring log.
"""

from __future__ import annotations

from typing import Iterable, Optional, Union

import numpy as np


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


def capacity(result, method: Union[str, int], ax=None):
    """Skin friction, end bearing (self weight under tension) and ultimate capacity of one
    method against the pile length below ground."""
    ax = _axes(ax)
    a, u = result.arrays(method), result.units
    second = "self weight" if result.tension else "end bearing"
    ax.plot(a["skin_friction"], a["length"], label="skin friction")
    ax.plot(a["end_bearing"], a["length"], label=second)
    ax.plot(a["ultimate"], a["length"], label="ultimate capacity", linewidth=2)
    ax.set_xlabel(f"capacity ({u['force']})")
    _depth_down(ax, f"pile length below ground ({u['length']})")
    ax.set_title(str(method))
    ax.legend()
    return ax


def ultimate(result, methods: Optional[Iterable] = None, ax=None):
    """The ultimate capacity of every method (or of `methods`) against the pile length."""
    ax = _axes(ax)
    u = result.units
    for name in methods or result.methods:
        a = result.arrays(name)
        ax.plot(a["ultimate"], a["length"], label=str(name))
    ax.set_xlabel(f"ultimate capacity ({u['force']})")
    _depth_down(ax, f"pile length below ground ({u['length']})")
    ax.legend()
    return ax


def unit_side_friction(result, methods: Optional[Iterable] = None, ax=None):
    """The unit side friction of every method (or of `methods`) against the tip depth."""
    ax = _axes(ax)
    u = result.units
    for name in methods or result.methods:
        a = result.arrays(name)
        ax.plot(a["unit_side_friction"], a["depth"], label=str(name))
    ax.set_xlabel(f"unit side friction ({u['stress']})")
    _depth_down(ax, f"depth ({u['length']})")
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
    """Axial load along the pile for each tip movement, position down from the pile head."""
    ax = _axes(ax)
    u = result.units
    for d in result.settlement_arrays()["distributions"]:
        ax.plot(d["load"], d["position"], label=f"tip movement {d['tip_movement']:g}")
    ax.set_xlabel(f"axial load ({u['force']})")
    _depth_down(ax, f"distance from pile head ({u['length']})")
    ax.legend(fontsize="small")
    return ax


def tz_curves(result, ax=None, every: int = 1):
    """The t-z curves at the analysis nodes (every `every`-th), load transfer against movement."""
    ax = _axes(ax)
    u = result.units
    for c in result.settlement_arrays()["node_curves"][::max(every, 1)]:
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
