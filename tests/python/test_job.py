"""Jobs read, built in code, written and read again; the errors of bad input."""

import os
import pickle
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from conftest import COMPLETING, EXAMPLES, STOPPING

import korva


def report_from(report: str, marker: str = "INPUT INFORMATION") -> str:
    """The report from its input echo on (the header holds the date and the control lines)."""
    return report[report.index(marker):]


@pytest.mark.parametrize("case", COMPLETING, ids=lambda p: p.name)
def test_round_trip_gives_the_same_model_and_results(case, tmp_path):
    job = korva.Job.read(case)
    again = korva.Job.read(job.write(tmp_path / "job"))
    assert again == job
    first, second = job.run(), again.run()
    assert report_from(first.report_text) == report_from(second.report_text)
    assert first.plot_text == second.plot_text
    for name in first.methods:
        for key, values in first.arrays(name).items():
            assert np.array_equal(values, second.arrays(name)[key]), (name, key)


def undated(report: str) -> str:
    """The report without its line of the date and time of the analysis."""
    return "".join(line for line in report.splitlines(True) if "Date:  " not in line)


def front_end_report(korva_cli, directory) -> str:
    run = subprocess.run([korva_cli, "run", directory], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return (Path(directory) / "pile.out").read_text(encoding="latin-1")


def test_written_directory_runs_with_the_front_end(korva_cli, tmp_path):
    job = korva.Job.read(EXAMPLES / "blow-count-cpt-english")
    directory = job.write(tmp_path / "job")
    written = front_end_report(korva_cli, directory)
    in_memory = job.run()
    assert undated(written) == undated(in_memory.report_text)
    assert (Path(directory) / "pile.plt").read_text(encoding="latin-1") == in_memory.plot_text


def test_a_directory_run_in_memory_shows_the_heading_of_its_names_dat(korva_cli, tmp_path):
    directory = tmp_path / "job"
    shutil.copytree(EXAMPLES / "open-pipe-sand-clay", directory)
    job = korva.Job.read(directory)
    assert job.heading == tuple((directory / "names.dat").read_text().splitlines()[:3])
    assert undated(job.run().report_text) == undated(front_end_report(korva_cli, directory))


def test_a_job_built_in_code_is_headed_by_its_title_and_job_number():
    job = sand_over_clay()
    job.job_number = "JOB-7"
    assert job.heading_lines() == ("korva", "Built in code", "JOB-7")
    report = job.run().report_text
    assert "Version korva" in report and "     Built in code\n     JOB-7\n" in report
    job.heading = ("2.1", "Quay wall", "Phase 2")  # a new heading runs again, not from the cache
    assert "     Quay wall\n     Phase 2\n" in job.run().report_text
    job.heading = ("2.1", "two\nlines", "")
    with pytest.raises(ValueError, match="one line"):
        job.run()


def sand_over_clay(**pile):
    values = dict(type="steel pipe", end="open", outside_diameter=24.0, inside_diameter=23.0,
                  elastic_modulus=29e6, length=65.0, stickup=5.0)
    values.update(pile)
    return korva.Job(
        title="Built in code", units="english", pile=korva.Pile(**values),
        soil=korva.layer(0, 30, soil_type="sand", effective_unit_weight=110, friction_angle=32,
                         blow_count=10)
        + korva.layer(30, 100, soil_type="clay", effective_unit_weight=60, bearing_factor=9,
                      undrained_shear_strength=2000, remolded_shear_strength=800,
                      plasticity_index=20),
        soil_profile_depth=100, length_increment=1.0, methods=["FHWA", "API RP-2A"],
        transfer_method="API RP-2A", options=korva.Options(output_interval=10))


def test_job_built_in_code_runs_and_reads_back(tmp_path):
    job = sand_over_clay(type="H-pile", end="closed", tip_area=21.4)
    text = job.input_text()
    assert text.splitlines()[6].split()[2] == "6"  # the pile type by its code
    assert korva.Job.read(job.write(tmp_path)) == korva.Job.from_text(text)
    result = job.run()
    assert pickle.loads(pickle.dumps(job)) == job  # a job that has run still pickles
    assert [i["name"] for i in result.method_info if i["printed"]] == ["FHWA", "API RP-2A"]
    assert result.arrays("FHWA")["length"][-1] == pytest.approx(60.0)
    # A longer pile carries more: the same job changed in place runs again with the new value.
    job.pile.length = 85.0
    longer = job.run()
    assert longer.arrays("API RP-2A")["ultimate"][-1] > result.arrays("API RP-2A")["ultimate"][-1]


def test_titles_in_an_8_bit_code_page_run_and_write_back_unchanged(tmp_path):
    job = sand_over_clay()
    job.title = "Quai de l'Hôpital, pieu Ø 610"
    assert job.title in job.run().report_text
    directory = job.write(tmp_path)
    assert "Hôpital".encode("latin-1") in (tmp_path / "input.dat").read_bytes()
    assert korva.Job.read(directory).title == job.title


def test_sand_blow_count_takes_the_place_of_the_remolded_strength():
    job = korva.Job.from_text(sand_over_clay().input_text())
    sand, clay = job.soil[0], job.soil[2]
    assert (sand.soil_type, sand.blow_count, sand.remolded_shear_strength) == ("sand", 10, 0)
    assert (clay.soil_type, clay.remolded_shear_strength, clay.blow_count) == ("clay", 800, 0)
    assert korva.unit_of("soil.undrained_shear_strength", "si") == "kPa"
    assert korva.unit_of("pile.outside_diameter", job.units) == "in"


def bad(text: str, record: int, value: str) -> str:
    """The demo input with the value at `record` (0-based line) replaced."""
    lines = (EXAMPLES / "open-pipe-sand-clay" / "pile.inp").read_text().splitlines()
    lines[record] = value
    return "\n".join(lines[:len(lines) if text != "short" else record]) + "\n"


@pytest.mark.parametrize("text, record, value, line, message", [
    ("value", 4, " 0, 0, 24, x23, 29000000, 60, 5",
     5, "expected a real for the inside diameter, found 'x23'"),
    ("count", 3, " 1, 5, 81, 0", 4, "the number of soil points is 81, at most 80 are allowed"),
    ("short", 20, "", 21,
     "expected 2 integers for the section table record, found the end of the file"),
])
def test_unreadable_input_names_file_line_and_what_was_expected(text, record, value, line,
                                                                message):
    with pytest.raises(korva.InputError) as error:
        korva.Job.from_text(bad(text, record, value), name="pile.inp")
    assert (error.value.file, error.value.line, error.value.message) == ("pile.inp", line,
                                                                        message)


def test_stopped_run_raises_with_its_result():
    with pytest.raises(korva.InputError) as error:
        korva.Job.read(STOPPING).run()
    assert error.value.result.status == 1
    assert "DEEPEST SOIL PROFILE" in error.value.message
    assert "DEEPEST SOIL PROFILE" in error.value.result.report_text
    # A stop of the input checks of a job built in code names the Job's fields, not a line of
    # the input data file written for the run: an H-pile needs its tip area.
    with pytest.raises(korva.InputError) as error:
        sand_over_clay(type="H-pile").run()
    assert (error.value.file, error.value.line) == (None, None)
    assert error.value.field == "pile.outside_diameter, pile.inside_diameter, pile.tip_area"
    assert error.value.message.startswith("the cross-section area")


@pytest.mark.parametrize("change, message", [
    (lambda j: setattr(j.pile, "type", "concrete pipe"), "pile type: unknown name"),
    (lambda j: setattr(j.soil[0], "friction_angle", float("nan")), "not a finite number"),
    (lambda j: setattr(j, "methods", ["FHWA", "Meyerhof"]), "methods: unknown name"),
])
def test_writer_refuses_what_the_engine_cannot_read(change, message):
    job = sand_over_clay()
    change(job)
    with pytest.raises(ValueError, match=message):
        job.run()


def test_files_are_named_as_given(tmp_path):
    with pytest.raises(korva.InputError, match="cannot open the input data file"):
        korva.Job.read(EXAMPLES / "no-such.inp")
    path = tmp_path / "site" / "pile.inp"
    path.parent.mkdir()
    path.write_text(bad("value", 4, " 0, 0, 24, x23, 29000000, 60, 5"))
    with pytest.raises(korva.InputError) as error:
        korva.Job.read(path)
    assert (error.value.file, error.value.line) == (str(path), 5)


# -- texts that become lines of the input data file or of names.dat ---------------------------

@pytest.mark.parametrize("change, field", [
    # A name of four lines would name a CPT data file of the caller's choice in names.dat.
    (lambda j, secret: setattr(j, "name", f"x.inp\nx.out\nx.plt\n{secret}"), "name"),
    (lambda j, secret: setattr(j, "name", "pile\r.inp"), "name"),
    (lambda j, secret: setattr(j, "title", "Pier 4\x07"), "title"),
    (lambda j, secret: setattr(j, "designer", "\x1b[31mred"), "designer"),
    (lambda j, secret: setattr(j, "job_number", "JOB\t7"), "job number"),
    (lambda j, secret: setattr(j, "heading", ("korva\x00", "a", "b")), "heading version label"),
    (lambda j, secret: setattr(j, "heading", ("korva", "a\nb", "c")), "heading line 1"),
    (lambda j, secret: setattr(j, "heading", ("korva", "a", f"b\n{secret}")), "heading line 2"),
], ids=["name-lf", "name-cr", "title-bel", "designer-esc", "job-number-tab", "label-nul",
        "heading-1-lf", "heading-2-lf"])
def test_texts_with_a_line_break_or_control_character_are_refused(change, field, tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("SECRET first line\n")
    job = sand_over_clay()
    change(job, secret)
    for attempt in (job.run, lambda: korva.run_many([job], workers=1),
                    lambda: job.write(tmp_path / "out")):
        with pytest.raises(korva.InputError) as error:
            attempt()
        assert isinstance(error.value, ValueError)
        assert error.value.message.startswith(field + ": ") and "one line" in error.value.message
        assert "SECRET" not in str(error.value)
    assert not (tmp_path / "out").exists() or not list((tmp_path / "out").iterdir())


def test_the_extension_refuses_a_name_of_several_lines_given_past_the_package():
    with pytest.raises(ValueError, match="name: holds a line break"):
        korva._korva.JobTexts(b"", b"", b"x.inp\nx.out\nx.plt\n/etc/passwd")
    with pytest.raises(ValueError, match="heading line 2: holds a line break"):
        korva._korva.JobTexts(b"", b"", b"x.inp", (b"korva", b"", b"\r"))


def test_a_job_run_in_memory_opens_no_file(tmp_path):
    strace = shutil.which("strace")
    if strace is None:
        pytest.skip("strace is not installed")
    secret = tmp_path / "secret.cpt"
    secret.write_text("1 1\n0 0\n")
    code = (
        "import os, korva\n"
        f"job = korva.Job.read({str(EXAMPLES / 'blow-count-cpt-english')!r})\n"
        "os.write(2, b'--runs--\\n')\n"
        "job.run(); korva.run_many([job, job], workers=2)\n"
        f"job.name = 'x.inp\\nx.out\\nx.plt\\n' + {str(secret)!r}\n"
        "try:\n    job.run()\nexcept korva.InputError:\n    pass\n"
        "os.write(2, b'--end--\\n')\n"
    )
    log = tmp_path / "strace.log"
    subprocess.run([strace, "-f", "-qq", "-e", "trace=open,openat,openat2,creat,write", "-o",
                    str(log), sys.executable, "-c", code], check=True, capture_output=True)
    calls = log.read_text().split("--runs--", 1)[1].split("--end--", 1)[0]
    opened = [line for line in calls.splitlines() if "open" in line or "creat(" in line]
    assert opened == []


def test_a_title_in_windows_1252_with_bytes_0x80_to_0x9f_writes_and_reads_back(tmp_path):
    # 0x85 is an ellipsis in Windows-1252 and a line break to Python's splitlines.
    job = sand_over_clay()
    job.title = "Pier 4\x85 east"
    job.heading = ("korva", "Quay\x85wall", "\x93Phase 2\x94")
    again = korva.Job.read(job.write(tmp_path / "job"))
    assert again == job
    assert "Quay\x85wall" in again.run().report_text


# -- method codes -----------------------------------------------------------------------------

@pytest.mark.parametrize("methods", [[0], [-1], [10], [True], [False], [2.0], ["Meyerhof"],
                                     [np.int64(0)], ["FHWA", 12]])
def test_method_codes_other_than_1_to_9_or_a_name_are_refused(methods):
    job = sand_over_clay()
    job.methods = methods
    with pytest.raises(korva.InputError) as error:
        job.run()
    assert error.value.message.startswith("methods: ")
    assert "1 FHWA" in error.value.message and "9 UWA" in error.value.message


def test_numpy_integers_are_method_codes():
    job = sand_over_clay()
    job.methods = [np.int64(1), np.int32(4), np.uint8(9)]
    job.transfer_method = np.int16(4)
    assert job.input_text().splitlines()[7].split()[:9] == "1 0 0 1 0 0 0 0 1".split()
    assert job.input_text().splitlines()[6].split()[4] == "4"
    result = job.run()
    assert [i["name"] for i in result.method_info if i["printed"]] == ["FHWA", "API RP-2A"]
    assert np.array_equal(result.arrays(np.int64(4))["ultimate"],
                          result.arrays("API RP-2A")["ultimate"])
    with pytest.raises(KeyError, match="1 FHWA"):
        result.arrays(0)
    job.transfer_method = True
    with pytest.raises(korva.InputError, match="transfer method: True is not a method code"):
        job.run()


# -- reading within bounds --------------------------------------------------------------------

def bounded_read(call: str, setup: str = "") -> tuple:
    """(file, line, message) of the InputError `call` raises, run in a child process whose
    address space is capped at 2 GiB, so that a reader without a bound fails there (memory or
    time) instead of filling the machine."""
    code = (
        "import resource, korva\n"
        "resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))\n"
        f"{setup}\n"
        f"try:\n    {call}\nexcept korva.InputError as e:\n"
        "    print(repr((e.file, e.line, e.message)))\n"
    )
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=120, env=env)
    assert out.returncode == 0 and out.stdout, out.stderr[-2000:]
    return eval(out.stdout)  # the repr of a tuple of str, int and None


LONG_LINE = "expected a line of at most 1 MiB (1,048,576 bytes), found a longer one"


@pytest.mark.parametrize("reader, source, expected", [
    ("korva.Job.read({p!r})", "zero", (1, LONG_LINE)),
    ("korva.read_cpt({p!r})", "zero", (1, LONG_LINE)),
    ("korva.Job.read({p!r})", "large", (None, "expected an input data file of at most 256 MiB, "
                                              "found 268,435,457 bytes")),
    ("korva.read_cpt({p!r})", "large", (None, "expected a cone data file of at most 256 MiB, "
                                              "found 268,435,457 bytes")),
    ("korva.Job.read({p!r})", "long line", (4, LONG_LINE)),
    ("korva.read_cpt({p!r})", "long line", (4, LONG_LINE)),
    ("korva.read_cpt({p!r})", "directory", (None, "expected a cone data file, found a directory")),
    ("korva.Job.read({inp!r}, cpt={p!r})", "directory",
     (None, "expected a CPT data file, found a directory")),
    # A pipe that never ends, under a limit of 4 MiB set for the test.
    ("korva.Job.read({p!r})", "endless pipe", (None, "expected an input data file of at most "
                                                     "4 MiB, found more")),
])
def test_readers_refuse_what_is_too_large_before_reading_it_whole(reader, source, expected,
                                                                  tmp_path):
    if "read_cpt" in reader and not hasattr(korva._korva, "read_cpt"):
        pytest.skip("this build has no cone data readers")
    setup, writer = "", None
    path = tmp_path / "file"
    if source == "zero":
        path = Path("/dev/zero")
    elif source == "large":  # sparse: one byte more than the limit, read by nobody
        with open(path, "wb") as f:
            f.truncate(256 * 1024 * 1024 + 1)
    elif source == "long line":
        path.write_bytes(b"a\nb\nc\n" + b"x" * (1024 * 1024 + 1) + b"\n")
    elif source == "directory":
        path.mkdir()
    elif source == "endless pipe":
        os.mkfifo(path)
        writer = subprocess.Popen(["sh", "-c", f"yes '1 2' > '{path}'"],
                                  stderr=subprocess.DEVNULL)
        setup = "korva._job.MAX_FILE_BYTES = 4 << 20"
    inp = str(EXAMPLES / "open-pipe-sand-clay" / "pile.inp")
    try:
        found = bounded_read(reader.format(p=str(path), inp=inp), setup)
    finally:
        if writer:
            writer.kill()
            writer.wait()
    assert found == (str(path),) + expected
