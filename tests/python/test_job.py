"""Jobs read, built in code, written and read again; the errors of bad input."""

import pickle
import shutil
import subprocess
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
    # A stop of the input checks that names its line: an H-pile needs its tip area (record 5).
    with pytest.raises(korva.InputError) as error:
        sand_over_clay(type="H-pile").run()
    assert (error.value.file, error.value.line) == ("input.dat", 5)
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
