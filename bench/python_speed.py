"""Speed of the Python package on the demo job (examples/open-pipe-sand-clay).

1. Call overhead: `job.run()` against the engine's run of the same texts called directly
   (`korva._korva.run`, the C++ run with one call into the extension), interleaved, best of
   several rounds.
2. `korva.run_many` over 1,000 copies of the demo job on 1 and on 8 worker threads.

    venv/bin/python bench/python_speed.py     (the package installed, e.g. build/python-venv)
"""

import statistics
import time
from pathlib import Path

import korva
from korva import _korva

DEMO = Path(__file__).resolve().parents[1] / "examples" / "open-pipe-sand-clay" / "pile.inp"


def per_call(f, n=500):
    start = time.perf_counter()
    for _ in range(n):
        f()
    return (time.perf_counter() - start) / n


def main():
    job = korva.Job.read(DEMO)
    texts = job._texts()
    engine, package = [], []
    for _ in range(15):
        engine.append(per_call(lambda: _korva.run(texts)))
        package.append(per_call(job.run))
    e, p = min(engine), min(package)
    print(f"engine run {e * 1e6:.1f} us, job.run() {p * 1e6:.1f} us: overhead "
          f"{100 * (p - e) / e:.1f} % (medians {statistics.median(engine) * 1e6:.1f} / "
          f"{statistics.median(package) * 1e6:.1f} us)")
    print(f"input text made anew {per_call(job.input_text) * 1e6:.1f} us")

    jobs = [job.copy() for _ in range(1000)]
    for report in (True, False):
        times = {}
        for workers in (1, 2, 4, 8):
            best = min(per_call(lambda: korva.run_many(jobs, workers=workers, report=report), 1)
                       for _ in range(5))
            times[workers] = best
            print(f"run_many 1000 jobs, report={report}, {workers} workers: {best * 1e3:.0f} ms, "
                  f"{1000 / best:.0f} runs/s, speed-up {times[1] / best:.2f}")


    # Jobs that differ: each input text is made anew in Python before the runs start.
    distinct = []
    for i in range(1000):
        j = job.copy()
        j.pile.length = 40.0 + 0.01 * i
        distinct.append(j)
    for workers in (1, 8):
        for j in distinct:
            j.__dict__.pop("_cached_texts", None)
        best = per_call(lambda: korva.run_many(distinct, workers=workers), 1)
        print(f"run_many 1000 distinct jobs (texts made anew), {workers} workers: "
              f"{best * 1e3:.0f} ms")


if __name__ == "__main__":
    main()
