"""Ultimate capacity against embedded length: the length study, and why a table row is not it.

Two things are easy to mix up:

- a row of a run's capacity table (`result.capacity`) is the job's own pile, driven to its full
  length, read at a shallower penetration L: the friction above L plus the end bearing at L, with
  every value that depends on the final tip (the distance h to the tip of NGI, ICP/MTD, Fugro and
  UWA; FHWA's clay adhesion case and toe factor) taken for the full-length pile;
- a row of `job.length_study(lengths)` is a pile that ends at L: the job run again with the pile
  length set to L (plus the stickup), read at its tip. This is the capacity of a pile of that
  length, the number to size a pile with.

For API RP-2A, USACE and Revised Lambda the two agree; for FHWA they part once the tip is in
clay, and for the four CPT-based methods they part everywhere. The script shows both on the demo's
soil (medium dense sand over stiff clay, English units) for an open steel pipe of 18, 24 and 30 in
(wall 0.5 in), then prints the difference on the cone-data example, where it is largest.

    python3 examples/python/length_study.py [--out length_study.png]
"""

import argparse
from pathlib import Path

import korva

EXAMPLES = Path(__file__).resolve().parents[1]
DEMO = EXAMPLES / "open-pipe-sand-clay" / "pile.inp"
CONE = EXAMPLES / "blow-count-cpt-english" / "pile.inp"
DIAMETERS_IN = (18.0, 24.0, 30.0)
METHODS = ("FHWA", "API RP-2A")
LENGTHS_FT = list(range(10, 81, 2))


def at(table, method, length, column="ultimate"):
    """One value of a capacity table or a length study."""
    rows = table[(table["method"] == method) & (table["length"] == length)]
    return float(rows[column].iloc[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="length_study.png", help="figure file to write")
    args = parser.parse_args()

    base = korva.Job.read(DEMO)
    base.pile.length = 85.0  # 80 ft embedded below 5 ft of stickup
    base.methods = list(METHODS)

    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 7))
    units = None
    for i, d in enumerate(DIAMETERS_IN):
        job = base.copy()
        job.pile.outside_diameter, job.pile.inside_diameter = d, d - 1.0
        study = job.length_study(LENGTHS_FT)  # one run per length, on every core
        rows = job.run(report=False)  # the 80 ft pile, its table rows
        units = rows.units
        for method, style in zip(METHODS, ("-", "--")):
            s = study[study["method"] == method]
            ax.plot(s["ultimate"], s["length"], style, color=f"C{i}",
                    label=f"OD {d:g} in, {method}")
            a = rows.arrays(method)
            ax.plot(a["ultimate"], a["length"], ":", color=f"C{i}", linewidth=0.8)
        print(f"OD {d:g} in, pile ending at 40 / 60 / 80 ft (length study) and the 80 ft pile's "
              f"table rows at 40 / 60 / 80 ft, {units['force']}:")
        for method in METHODS:
            ends = " / ".join(f"{at(study, method, L):.1f}" for L in (40, 60, 80))
            table = " / ".join(f"{at(rows.capacity, method, L):.1f}" for L in (40, 60, 80))
            print(f"  {method:10s} study {ends}   table rows {table}")
    ax.set_xlabel(f"ultimate capacity ({units['force']})")
    ax.set_ylabel(f"embedded length ({units['length']})")
    ax.invert_yaxis()
    ax.grid(True, alpha=0.3)
    ax.legend(title="pile ending there (dotted: 80 ft pile's rows)", fontsize=8)
    ax.set_title("Open steel pipe pile, sand over clay")
    fig.savefig(args.out, dpi=100)

    # The cone-data example (50 ft, 30 in open pipe): the table rows of its 50 ft run against
    # piles that end at 20, 30 and 40 ft.
    cone = korva.Job.read(CONE)
    study = cone.length_study([20, 30, 40])
    rows = cone.run(report=False).capacity
    print("Cone-data example: pile ending at L (study) against the 50 ft pile's row at L, kip:")
    for method in cone.methods:
        parts = [f"L {L} ft {at(study, method, L):6.1f} / {at(rows, method, L):6.1f}"
                 for L in (20, 30, 40)]
        print(f"  {method:10s} " + "   ".join(parts))
    print(f"figure written to {args.out}")


if __name__ == "__main__":
    main()
