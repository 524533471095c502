"""Runs on threads, runs in memory, exports, plots, and what `import korva` imports."""

import json
import os
import subprocess
import sys

import matplotlib
import numpy as np
import pytest
from conftest import COMPLETING, STOPPING

import korva

matplotlib.use("Agg")


def test_run_many_gives_each_job_its_own_result_in_order():
    jobs = [korva.Job.read(p) for p in COMPLETING]
    alone = [job.run() for job in jobs]
    together = korva.run_many(jobs * 3, workers=4, report=False)
    assert len(together) == 3 * len(jobs)
    for i, result in enumerate(together):
        expected = alone[i % len(jobs)]
        assert result.report_text == "" and expected.report_text
        assert result.methods == expected.methods
        for name in expected.methods:
            assert np.array_equal(result.arrays(name)["ultimate"],
                                  expected.arrays(name)["ultimate"])


def test_run_many_on_one_thread_writes_what_each_job_writes_alone():
    # One worker runs every job in turn in the memory of its earlier runs: nothing of a run,
    # a stopped one included, may show in the next one's report or plot data.
    jobs = [korva.Job.read(p) for p in COMPLETING + [STOPPING] + COMPLETING[::-1]]
    alone = [korva.run_many([job], workers=1, errors="return")[0] for job in jobs]
    together = korva.run_many(jobs, workers=1, errors="return")
    def undated(report):  # the header's date and time are the clock's
        return [line for line in report.splitlines() if "Date:  " not in line]

    for expected, result in zip(alone, together):
        if isinstance(expected, korva.InputError):
            expected, result = expected.result, result.result
        assert undated(result.report_text) == undated(expected.report_text)
        assert result.plot_text == expected.plot_text


def test_run_many_with_a_stopping_job():
    jobs = [korva.Job.read(COMPLETING[0]), korva.Job.read(STOPPING)]
    with pytest.raises(korva.InputError, match="DEEPEST SOIL PROFILE"):
        korva.run_many(jobs, workers=2)
    results = korva.run_many(jobs, workers=2, errors="return")
    assert results[0].completed and isinstance(results[1], korva.InputError)


def test_runs_release_the_interpreter_lock():
    import threading
    import time

    jobs = [korva.Job.read(COMPLETING[0])] * 1000
    worker = threading.Thread(target=korva.run_many, args=(jobs,), kwargs={"workers": 1})
    start = time.perf_counter()
    worker.start()
    turns = [start]
    while worker.is_alive():
        turns.append(time.perf_counter())
    # Held through the engine's run, the lock would leave this thread one gap as long as the
    # whole batch; released, it runs on with short pauses only.
    total = turns[-1] - start
    assert max(b - a for a, b in zip(turns, turns[1:])) < total / 2


def test_run_writes_no_file(tmp_path, monkeypatch):
    job = korva.Job.read(COMPLETING[1])
    monkeypatch.chdir(tmp_path)
    job.run()
    korva.run_many([job, job], workers=2)
    assert os.listdir(tmp_path) == []


def test_import_and_arrays_need_neither_pandas_nor_matplotlib():
    code = (
        "import sys, korva\n"
        f"r = korva.Job.read({str(COMPLETING[0])!r}).run()\n"
        "r.arrays('FHWA'); r.settlement_arrays(); r.units; r.warnings\n"
        "print(sorted(m for m in ('pandas', 'matplotlib') if m in sys.modules))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "[]"


def test_to_csv_and_to_json(tmp_path):
    result = korva.Job.read(COMPLETING[1]).run()
    paths = result.to_csv(tmp_path / "csv")
    names = sorted(os.path.basename(p) for p in paths)
    assert "capacity.csv" in names and "load_settlement.csv" in names
    with open(tmp_path / "csv" / "capacity.csv", encoding="utf-8") as f:
        rows = f.read().splitlines()
    assert len(rows) == 1 + len(result.capacity)
    document = json.loads(result.to_json(tmp_path / "result.json"))
    assert json.loads((tmp_path / "result.json").read_text()) == document


@pytest.mark.parametrize("figure", [
    lambda r, ax: korva.plot.capacity(r, "FHWA", ax=ax),
    lambda r, ax: korva.plot.ultimate(r, ax=ax, load=300.0),
    lambda r, ax: korva.plot.unit_side_friction(r, ax=ax),
    lambda r, ax: korva.plot.load_settlement(r, ax=ax),
    lambda r, ax: korva.plot.load_distribution(r, ax=ax),
    lambda r, ax: korva.plot.tz_curves(r, ax=ax),
    lambda r, ax: korva.plot.tz_curves(r, ax=ax, verification=True),
    lambda r, ax: korva.plot.tip_curve(r, ax=ax),
    lambda r, ax: korva.plot.cone_resistance(r, ax=ax),
])
def test_plots_draw_into_the_axes_given(figure):
    import matplotlib.pyplot as plt

    result = korva.Job.read(COMPLETING[1]).run()  # SI, verification depths, closed pipe
    fig, ax = plt.subplots()
    assert figure(result, ax) is ax
    assert ax.lines and all(len(line.get_xdata()) > 0 for line in ax.lines)
    assert figure(result, None) is not ax  # a new figure without one
    plt.close("all")


def run_child(code: str, **kwargs) -> subprocess.CompletedProcess:
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=120, env=env, **kwargs)


def test_a_worker_thread_that_cannot_start_raises_and_runs_nothing():
    # The address space is capped a little above what the process holds, so that only a few
    # of the 256 worker stacks (8 MiB each) fit: the next thread cannot start.
    code = (
        "import resource, korva\n"
        f"jobs = [korva.Job.read({str(COMPLETING[0])!r})] * 256\n"
        "[job._texts() for job in jobs]\n"
        "size = next(int(l.split()[1]) for l in open('/proc/self/status')"
        " if l.startswith('VmSize:')) * 1024\n"
        "resource.setrlimit(resource.RLIMIT_AS, (size + (48 << 20), resource.RLIM_INFINITY))\n"
        "try:\n    korva.run_many(jobs, workers=256)\n"
        "except RuntimeError as e:\n    print('RuntimeError:', e)\n"
        "resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY,) * 2)\n"
        "print(len(korva.run_many(jobs[:3], workers=3)))\n"  # and the next batch runs
    )
    out = run_child(code)
    assert out.returncode == 0, out.stderr[-2000:]
    first, second = out.stdout.splitlines()
    assert first.startswith("RuntimeError: run_many: cannot start worker thread ")
    assert "(Resource temporarily unavailable); no job was run" in first
    assert second == "3"


def test_ctrl_c_stops_run_many_within_a_second():
    import signal
    import time

    # 20,000 runs on two workers take several seconds; Ctrl-C comes half a second in. Idle, the
    # exception follows in about 0.15 s; the bound leaves room for a machine loaded by other tests.
    code = (
        "import sys, time, korva\n"
        f"jobs = [korva.Job.read({str(COMPLETING[3])!r})] * 20000\n"
        "[job._texts() for job in jobs[:1]]\n"
        "print('running', flush=True)\n"
        "try:\n    korva.run_many(jobs, workers=2, report=False)\n"
        "    print('finished', flush=True)\n"
        "except KeyboardInterrupt:\n    print('interrupted', flush=True)\n"
    )
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True,
                             env=env)
    try:
        assert child.stdout.readline() == "running\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        line = child.stdout.readline()
        elapsed = time.monotonic() - sent
        child.wait(timeout=60)
    finally:
        child.kill()
    print(f"interrupted {elapsed:.3f} s after Ctrl-C")
    assert line == "interrupted\n" and elapsed < 2.5, (line, elapsed)
    assert child.returncode == 0


def test_a_run_that_gives_values_not_finite_numbers_fails(tmp_path):
    job = korva.Job.read(COMPLETING[1])  # SI closed pipe; sand and clay
    for point in job.soil:
        point.effective_unit_weight = 1e308
    with pytest.raises(korva.InputError) as error:
        job.run()
    e = error.value
    assert (e.file, e.line) == ("pile.inp", None)
    assert "FHWA skin_friction at penetration 4 (length 3.00 m): nan" in e.message
    result = e.result
    assert result.status == 0 and not result.completed
    first = result.non_finite[0]
    assert first[:3] == ("FHWA", "skin_friction", 4) and np.isnan(first.value)
    assert {(n.method, n.quantity) for n in result.non_finite} >= {
        ("USACE", "ultimate"), (None, "head_load"), (None, "head_movement")}
    assert "****" in result.report_text  # the report stays as the engine writes it
    returned = korva.run_many([korva.Job.read(COMPLETING[1]), job], workers=2, errors="return")
    assert returned[0].completed and returned[0].non_finite == []
    assert isinstance(returned[1], korva.InputError) and not returned[1].result.completed
    with pytest.raises(korva.InputError, match="not finite numbers"):
        korva.run_many([job], workers=1)


def test_method_names_and_colours_come_from_the_engine_table():
    # The package's names are those the run gives its methods, and a plot's colours are those of
    # the command's figures: the first nine of matplotlib's default cycle, by id.
    from matplotlib.colors import to_hex

    rows = korva._korva.methods()
    assert sorted(row["id"] for row in rows) == list(range(1, len(rows) + 1))
    assert [row["index"] for row in rows] == list(range(1, len(rows) + 1))
    assert korva.METHODS == {1: "FHWA", 2: "USACE", 3: "Revised Lambda", 4: "API RP-2A",
                             5: "General", 6: "NGI", 7: "ICP/MTD", 8: "Fugro", 9: "UWA"}
    with matplotlib.rc_context(matplotlib.rcParamsDefault):
        for row in rows:
            assert korva.plot.colour(row["id"]) == korva.plot.colour(row["name"]) == row["colour"]
            assert to_hex(f"C{row['id'] - 1}") == row["colour"], row["name"]
    assert korva.plot.colour("no such method") == "C9"
    for info in korva.Job.read(COMPLETING[0]).run().method_info:
        assert korva.METHODS[info["id"]] == info["name"]
