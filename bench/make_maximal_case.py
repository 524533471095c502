#!/usr/bin/env python3
"""Writes the largest job korva accepts into a work directory: names.dat, maximal.inp and
maximal.cpt.

The job is an open-ended 24 in steel pipe pile, battered 14 degrees, in 40 alternating layers of
sand, clay and silt (80 soil points, two per layer), analysed in English units with:
  - 500 computation segments (soil profile 500.5 ft, length increment 1 ft) and 500 penetrations
    (embedded length 499 ft; the batter keeps its tip plus two diameters above the profile),
  - all nine methods, the CPT-based ones included (soil table option 1), cone resistance from a
    1000-point CPT table, user unit values for the general method,
  - every penetration printed (output interval 1),
  - 100 verification depths, a 100-row section table, a 100-row t-z multiplier table,
    20 tip movements and tip-curve multipliers.

Usage: make_maximal_case.py WORK_DIR
"""

import math
import os
import sys

LAYERS = 40
LAYER_THICKNESS = 12.5  # ft; the 80 points reach 500 ft
SOIL_PROFILE_DEPTH = 500.5  # ft: int(500.5 / 1.0 + 1.0E-6) = 500 segments
LENGTH_INCREMENT = 1.0  # ft
PILE_LENGTH = 510.0  # ft, stickup included
STICKUP = 11.0  # ft: embedded 499 ft, int(499 / 1.0 + 1.0E-6) + 1 = 500 penetrations
BATTER = 14.0  # degrees
OD, ID = 24.0, 22.5  # in
CPT_POINTS = 1000
ROWS = 100
TIP_MOVEMENTS = [0.01, 0.02, 0.04, 0.06, 0.08, 0.1, 0.15, 0.2, 0.3, 0.4,
                 0.5, 0.6, 0.8, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0]  # in

SAND, CLAY, SILT = 1, 2, 3
PATTERN = [SAND, CLAY, SAND, SILT]


def soil_type(layer):
    return PATTERN[layer % len(PATTERN)]


def points():
    """Yields (record 10, record 11) value lists for the two points of every layer."""
    for layer in range(LAYERS):
        kind = soil_type(layer)
        for depth in (layer * LAYER_THICKNESS, (layer + 1) * LAYER_THICKNESS):
            # The first layer lies above the water table; the first effective unit weight below
            # 75 pcf (the top of layer 2) sets the water table depth.
            above_water = layer == 0
            if kind == SAND:
                weight = 120.0 if above_water else 62.6
                angle = 30.0 + layer % 5
                su, remolded_or_n, ysr, pi = 0.0, 10.0 + depth / 20.0, 0.0, 0.0
                max_f, max_q = 2000.0, 200000.0
                user_f, user_q = 1200.0, 60000.0
            else:
                weight = 110.0 if above_water else (55.0 if kind == CLAY else 58.0)
                angle = 0.0 if kind == CLAY else 28.0
                su = (800.0 + 12.0 * depth) if kind == CLAY else (400.0 + 5.0 * depth)
                remolded_or_n, ysr, pi = su / 3.0, 1.5 + layer % 3 * 0.5, 25.0 if kind == CLAY else 12.0
                max_f, max_q = (0.0, 0.0) if kind == CLAY else (1500.0, 100000.0)
                user_f, user_q = 800.0, 20000.0
            bearing_factor = 9.0 if kind == CLAY else 0.0
            z_peak = 0.0 if layer % 2 == 0 else 0.24
            t_residual = 0.8 if kind == CLAY and layer % 3 == 0 else 0.0
            record10 = [depth, kind, 0.0, weight, angle, bearing_factor]
            record11 = [max_f, max_q, su, remolded_or_n, ysr, pi, 0.0, user_f, user_q,
                        1.0, 1.0, 0.0, z_peak, t_residual]
            yield record10, record11


def cone_resistance(depth):
    """psf: a profile that follows the layering, stronger with depth."""
    layer = min(int(depth / LAYER_THICKNESS), LAYERS - 1)
    if soil_type(layer) == SAND:
        return 150000.0 + 300.0 * depth
    if soil_type(layer) == SILT:
        return 60000.0 + 150.0 * depth
    return 20000.0 + 100.0 * depth


def numbers(values):
    return " ".join(f"{v:g}" if isinstance(v, float) else str(v) for v in values)


def input_file():
    lines = [
        "Maximal case: 80 soil points, 500 segments, 500 penetrations, all methods",
        "korva benchmark",
        "BENCH-MAX",
        numbers([1, 1, 2 * LAYERS, 0]),
        numbers([0.0, math.pi / 4 * OD * OD, OD, ID, 29000000.0, PILE_LENGTH, STICKUP]),
        numbers([0.0, 0.0, BATTER]),
        numbers([0.0, LENGTH_INCREMENT, 1, 0.0, 4, 1, 0]),
        numbers([1] * 9),
        numbers([SOIL_PROFILE_DEPTH, 0.0]),
    ]
    count = 0
    for record10, record11 in points():
        lines.append(numbers(record10))
        lines.append(numbers(record11))
        count += 1
    assert count == 80
    # Verification depths.
    lines += ["1", str(ROWS)] + [f"{4.8 * j:g}" for j in range(1, ROWS + 1)]
    lines.append(numbers([2, 1.0]))  # compression, tension factor 1
    lines.append(numbers([0, 0, 1]))  # ICP clay undrained, plug computed, USACE long pile
    # Section table: the wall thins from 1 in at the head to 5/8 in at the tip.
    lines.append(numbers([ROWS, 2]))
    for j in range(ROWS):
        distance = j * PILE_LENGTH / (ROWS - 1)
        wall = 1.0 - 0.375 * j / (ROWS - 1)
        area = math.pi / 4 * (OD * OD - (OD - 2 * wall) ** 2)
        lines.append(f"{distance:.4f} {area:.4f}")
    lines.append(numbers([0, 0.0]))  # USACE critical depth 10 to 20 diameters
    # t-z multipliers by depth.
    lines += ["1", str(ROWS)]
    for j in range(ROWS):
        lines.append(f"{5.0 * j:g} {0.9 + 0.2 * j / (ROWS - 1):.4f} {1.0 + 0.2 * j / (ROWS - 1):.4f}")
    lines += ["1", str(len(TIP_MOVEMENTS))] + [f"{w:g}" for w in TIP_MOVEMENTS]
    lines += ["1", "1.1 0.9"]
    return "\n".join(lines) + "\n"


def cpt_file():
    spacing = SOIL_PROFILE_DEPTH / CPT_POINTS
    rows = [f"{j * spacing:.3f} {cone_resistance(j * spacing):.1f}" for j in range(CPT_POINTS)]
    return f"1 {CPT_POINTS}\n" + "\n".join(rows) + "\n"


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(__doc__)
        sys.exit(0 if sys.argv[1:] in (["-h"], ["--help"]) else 2)
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    files = {
        "names.dat": "1.0\nMaximal case\nkorva benchmark\n1\nmaximal.inp\nmaximal.out\n"
                     "maximal.plt\nmaximal.cpt\n",
        "maximal.inp": input_file(),
        "maximal.cpt": cpt_file(),
    }
    for name, text in files.items():
        with open(os.path.join(work, name), "w", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
