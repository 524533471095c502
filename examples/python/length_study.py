"""Ultimate capacity against embedded length for three pipe diameters with two methods.

The demo's soil (medium dense sand over stiff clay, English units) carries an open steel pipe
pile of 18, 24 or 30 in outside diameter (wall 0.5 in). One run per diameter is enough: the
capacity table of a run holds the pile driven to every penetration, which is the capacity of a
pile of that embedded length. The three runs go on three threads.

    python3 examples/python/length_study.py [--out length_study.png]
"""

import argparse
from pathlib import Path

import korva

DEMO = Path(__file__).resolve().parents[1] / "open-pipe-sand-clay" / "pile.inp"
DIAMETERS_IN = (18.0, 24.0, 30.0)
METHODS = ("FHWA", "API RP-2A")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="length_study.png", help="figure file to write")
    args = parser.parse_args()

    base = korva.Job.read(DEMO)
    base.pile.length = 85.0  # 80 ft embedded below 5 ft of stickup
    base.methods = list(METHODS)
    jobs = []
    for d in DIAMETERS_IN:
        job = base.copy()
        job.pile.outside_diameter, job.pile.inside_diameter = d, d - 1.0
        jobs.append(job)
    results = korva.run_many(jobs, workers=len(jobs))

    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 7))
    for i, (d, result) in enumerate(zip(DIAMETERS_IN, results)):
        for method, style in zip(METHODS, ("-", "--")):
            a = result.arrays(method)
            ax.plot(a["ultimate"], a["length"], style, color=f"C{i}",
                    label=f"OD {d:g} in, {method}")
    units = results[0].units
    ax.set_xlabel(f"ultimate capacity ({units['force']})")
    ax.set_ylabel(f"embedded length ({units['length']})")
    ax.invert_yaxis()
    ax.grid(True, alpha=0.3)
    ax.legend()
    ax.set_title("Open steel pipe pile, sand over clay")
    fig.savefig(args.out, dpi=100)
    for d, result in zip(DIAMETERS_IN, results):
        ends = ", ".join(f"{m} {result.arrays(m)['ultimate'][-1]:.0f}" for m in METHODS)
        print(f"OD {d:g} in at 80 ft: {ends} {units['force']}")
    print(f"figure written to {args.out}")


if __name__ == "__main__":
    main()
