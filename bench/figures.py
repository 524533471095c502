#!/usr/bin/env python3
"""Measures korva's speed figures against their targets and prints one table.

  ratio         a whole `korva run` process on the maximal case against the floor program
                (bench/floor.c: the same file reads and writes and nothing else), interleaved,
                as the median of the per-pair ratios                          target <= 1.5
  instructions  instructions of one maximal run inside the process (valgrind's callgrind,
                counted from run_analysis in), and of the whole process      target <= 30 million
  batch         `korva batch -j 8` against `-j 1`, wall time of the whole command, best of
                REPEAT, the two worker counts taking turns, over 256 copies of the maximal case
                and over 2,000 small jobs (the bundled examples, taken in turn), in fresh work
                directories each time, against what 8 processes of plain CPU work gain on the
                machine just before each set            target >= 0.8 of the plain CPU work's gain
  fuzz          runs per second of each fuzz target (sanitizer build, one process), for
                FUZZ_SECONDS seconds from the seed corpus                    target >= 1000
  demo          the demo example run in process (korva_bench, median of 5)  target < 1 ms
  writers       the CSV writer and the JSON writer on the maximal case's result, each against
                the run that made it (korva_bench in process, files included, medians of
                WRITER_REPEAT repetitions interleaved at random)             target <= 0.33

Usage: figures.py [--bench-build DIR] [--fuzz-build DIR] [--only NAME,...] [--work-dir DIR]
The work directories of every figure (and korva_bench's scratch copies) go under --work-dir,
by default the system's temporary directory. Where that is a disk that discards freed blocks
online, replacing an output waits for the device; --work-dir=/dev/shm measures without the disk.
Environment: ROUNDS (interleaved pairs, default 101), REPEAT (batches per worker count,
default 5), FUZZ_SECONDS (default 10), MAXIMAL_JOBS (256), SMALL_JOBS (2000), WRITER_REPEAT (15).
A figure whose tool is missing (valgrind, the fuzz build) is reported as skipped.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = ["open-pipe-sand-clay", "closed-pipe-si", "blow-count-cpt-english"]
DEMO = "open-pipe-sand-clay"


def env_int(name, default):
    return int(os.environ.get(name, default))


def copy_case(source, dest):
    os.makedirs(dest, exist_ok=True)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isfile(path):
            shutil.copy(path, dest)
    return dest


def timed(argv):
    """Wall time of one process, its output discarded; (seconds, exit status)."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status)


def spin(_):
    total = 0
    for i in range(3_000_000):
        total += i
    return total


def cpu_speedup():
    """What the machine gives right now on plain CPU work: 8 processes against 1."""
    import multiprocessing
    with multiprocessing.Pool(8) as pool:
        pool.map(spin, range(8))  # start the workers
        start = time.perf_counter()
        pool.map(spin, range(1))
        one = time.perf_counter() - start
        start = time.perf_counter()
        pool.map(spin, range(8), chunksize=1)
        eight = time.perf_counter() - start
    return 8 * one / eight


class Figures:
    def __init__(self, args, work):
        self.work = work
        self.bench = os.path.abspath(args.bench_build)
        self.fuzz_build = os.path.abspath(args.fuzz_build)
        self.korva = os.path.join(self.bench, "korva")
        self.floor = os.path.join(self.bench, "bench", "korva_floor")
        self.maximal = os.path.join(self.bench, "bench", "maximal-case")
        self.rows = []

    def row(self, name, value, target, met, note=""):
        self.rows.append((name, value, target, met, note))

    def skip(self, name, target, why):
        self.row(name, "skipped", target, None, why)

    def ratio(self):
        name, target = "whole maximal run / floor program", "<= 1.5"
        rounds = env_int("ROUNDS", 101)
        korva_dir = copy_case(self.maximal, os.path.join(self.work, "ratio-korva"))
        floor_dir = copy_case(self.maximal, os.path.join(self.work, "ratio-floor"))
        commands = {"korva": [self.korva, "run", korva_dir], "floor": [self.floor, floor_dir]}
        for argv in commands.values():
            for _ in range(3):  # warm the caches and the page cache
                seconds, status = timed(argv)
                if status != 0:
                    return self.skip(name, target, f"{argv[0]} exited with {status}")
        for out in ("maximal.out", "maximal.plt"):
            a, b = (os.path.getsize(os.path.join(d, out)) for d in (korva_dir, floor_dir))
            if a != b:
                return self.skip(name, target, f"{out}: korva wrote {a} bytes, the floor {b}")
        times = {"korva": [], "floor": []}
        for r in range(rounds):
            order = ["korva", "floor"] if r % 2 == 0 else ["floor", "korva"]
            for key in order:
                times[key].append(timed(commands[key])[0])
        ratios = [k / f for k, f in zip(times["korva"], times["floor"])]
        value = statistics.median(ratios)
        note = (f"korva {statistics.median(times['korva']) * 1e3:.1f} ms, floor "
                f"{statistics.median(times['floor']) * 1e3:.1f} ms, medians of {rounds}")
        self.row(name, f"{value:.2f}", target, value <= 1.5, note)

    def instructions(self):
        name, target = "instructions per maximal run (million)", "<= 30"
        if shutil.which("valgrind") is None:
            return self.skip(name, target, "valgrind not installed (Debian: valgrind)")
        case = copy_case(self.maximal, os.path.join(self.work, "instructions"))

        def count(extra):
            out = os.path.join(self.work, "callgrind.out")
            run = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] +
                                 extra + [self.korva, "run", case],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            found = re.findall(r"Collected : (\d+)", run.stderr)
            return int(found[-1]) if found else None

        run = count(["--toggle-collect=korva::run_analysis(*"])
        whole = count([])
        if run is None or whole is None:
            return self.skip(name, target, "callgrind gave no count")
        self.row(name, f"{run / 1e6:.1f}", target, run <= 30e6,
                 f"whole process {whole / 1e6:.1f} million")

    def batch(self):
        if not os.path.isfile(os.path.join(self.maximal, "names.dat")):
            return self.skip("batch", ">= 0.8", "no maximal case (make bench writes it)")
        repeat = env_int("REPEAT", 5)
        sets = [("maximal", env_int("MAXIMAL_JOBS", 256), [self.maximal]),
                ("small", env_int("SMALL_JOBS", 2000),
                 [os.path.join(ROOT, "examples", e) for e in EXAMPLES])]
        for label, count, sources in sets:
            machine = cpu_speedup()
            times = {1: [], 8: []}
            # The two worker counts take turns, so that a change in the machine's speed (one
            # worker's batch varied by a third from one minute to the next) falls on both.
            for r in range(repeat):
                for workers in (1, 8) if r % 2 == 0 else (8, 1):
                    # Fresh work directories every time: the runs create their outputs rather
                    # than replace them (replacing truncates, and on a disk mounted with online
                    # discard every truncation waits for the device; docs/performance.md).
                    base = os.path.join(self.work, f"{label}-{workers}-{r}")
                    dirs = [copy_case(sources[i % len(sources)], os.path.join(base, f"job-{i}"))
                            for i in range(count)]
                    argv = [self.korva, "batch", "-j", str(workers)] + dirs
                    times[workers].append(timed(argv)[0])
                    shutil.rmtree(base)
            best = {workers: min(series) for workers, series in times.items()}
            speedup = best[1] / best[8]
            share = speedup / machine
            note = (f"-j8 gained {speedup:.2f}x, plain CPU work {machine:.2f}x on 8 processes "
                    f"just before; -j1 {best[1]:.2f} s ({count / best[1]:.0f} runs/s), -j8 "
                    f"{best[8]:.2f} s ({count / best[8]:.0f} runs/s), best of {repeat}")
            self.row(f"batch -j8 gain / CPU gain, {count} {label}", f"{share:.2f}", ">= 0.8",
                     share >= 0.8, note)

    def fuzz(self):
        seconds = env_int("FUZZ_SECONDS", 10)
        for target, corpus in (("input_file_fuzzer", "input_file"), ("run_fuzzer", "run"),
                               ("cpt_import_fuzzer", "cpt_import")):
            name = f"fuzz runs per second, {target}"
            binary = os.path.join(self.fuzz_build, "tests", "fuzz", target)
            if not os.access(binary, os.X_OK):
                self.skip(name, ">= 1000", f"no {binary} (fuzz build: docs/fuzzing.md)")
                continue
            scratch = os.path.join(self.work, "fuzz-" + corpus)
            os.makedirs(scratch, exist_ok=True)
            run = subprocess.run([binary, f"-max_total_time={seconds}", "-print_final_stats=1",
                                  "-timeout=10", "-rss_limit_mb=2048", scratch,
                                  os.path.join(ROOT, "tests", "fuzz", "corpus", corpus)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            found = re.search(r"stat::average_exec_per_sec:\s*(\d+)", run.stderr)
            units = re.search(r"stat::number_of_executed_units:\s*(\d+)", run.stderr)
            if run.returncode != 0 or not found:
                self.skip(name, ">= 1000", f"fuzzer exited with {run.returncode}")
                continue
            rate = int(found.group(1))
            self.row(name, str(rate), ">= 1000", rate >= 1000,
                     f"{units.group(1) if units else '?'} inputs in {seconds} s")

    def demo(self):
        name, target = "demo example in process (ms)", "< 1"
        binary = os.path.join(self.bench, "bench", "korva_bench")
        out = os.path.join(self.work, "demo.json")
        run = subprocess.run([binary, f"--benchmark_filter=^run/{DEMO}/",
                              "--benchmark_repetitions=5", "--benchmark_report_aggregates_only",
                              f"--benchmark_out={out}", "--benchmark_out_format=json"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, TMPDIR=self.work))
        if run.returncode != 0:
            return self.skip(name, target, f"korva_bench exited with {run.returncode}")
        with open(out) as f:
            entries = json.load(f)["benchmarks"]
        for entry in entries:
            if entry.get("aggregate_name") == "median":
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
                value = entry["real_time"] * scale
                return self.row(name, f"{value:.3f}", target, value < 1.0, "median of 5")
        self.skip(name, target, "no median in korva_bench's output")

    def writers(self):
        target = "<= 0.33"
        names = {"csv": "CSV writer / maximal run", "json": "JSON writer / maximal run"}
        binary = os.path.join(self.bench, "bench", "korva_bench")
        out = os.path.join(self.work, "writers.json")
        repeat = env_int("WRITER_REPEAT", 15)
        run = subprocess.run([binary, "--benchmark_filter=^(run|csv|json)/maximal/",
                              f"--benchmark_repetitions={repeat}",
                              # repetitions in random order, so a change of load on a shared
                              # machine falls on the run and the writers alike
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only", f"--benchmark_out={out}",
                              "--benchmark_out_format=json"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=dict(os.environ, TMPDIR=self.work))
        if run.returncode != 0:
            for name in names.values():
                self.skip(name, target, f"korva_bench exited with {run.returncode}")
            return
        with open(out) as f:
            entries = json.load(f)["benchmarks"]
        medians = {}
        for entry in entries:
            if entry.get("aggregate_name") == "median":
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
                kind = entry["run_name"].split("/")[0]
                medians[kind] = (entry["real_time"] * scale, entry["cpu_time"] * scale)
        if "run" not in medians:
            for name in names.values():
                self.skip(name, target, "no maximal case in korva_bench's output")
            return
        for kind, name in names.items():
            if kind not in medians:
                self.skip(name, target, f"no {kind}/maximal in korva_bench's output")
                continue
            wall = medians[kind][0] / medians["run"][0]
            cpu = medians[kind][1] / medians["run"][1]
            self.row(name, f"{wall:.2f}", target, wall <= 0.33,
                     f"{medians[kind][0]:.2f} ms against {medians['run'][0]:.2f} ms, CPU "
                     f"{cpu:.2f}, medians of {repeat}")

    def print(self):
        print()
        print(f"{'figure':46} {'measured':>9} {'target':>8}  result")
        for name, value, target, met, note in self.rows:
            result = "skipped" if met is None else ("met" if met else "NOT MET")
            print(f"{name:46} {value:>9} {target:>8}  {result:8} {note}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--fuzz-build", default=os.path.join(ROOT, "build-fuzz"))
    parser.add_argument("--only", default="ratio,instructions,batch,fuzz,demo,writers")
    parser.add_argument("--work-dir", default=None,
                        help="where the work directories go (default: the temporary directory)")
    args = parser.parse_args()
    chosen = [name.strip() for name in args.only.split(",") if name.strip()]
    known = ["ratio", "instructions", "batch", "fuzz", "demo", "writers"]
    unknown = [name for name in chosen if name not in known]
    if unknown:
        parser.error(f"unknown figure {', '.join(unknown)} (known: {', '.join(known)})")
    with tempfile.TemporaryDirectory(prefix="korva-figures-", dir=args.work_dir) as work:
        figures = Figures(args, work)
        for name in chosen:
            print(f"measuring {name} ...", file=sys.stderr, flush=True)
            getattr(figures, name)()
        figures.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
