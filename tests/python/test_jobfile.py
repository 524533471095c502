"""Job files from Python: korva.Job reads job.toml and job.json and writes both, with the field
names and messages of the C++ reader."""

import json
import subprocess

import pytest
from conftest import COMPLETING, EXAMPLES

import korva


def report_from(report: str) -> str:
    return report[report.index("INPUT INFORMATION"):]


@pytest.mark.parametrize("example", sorted(EXAMPLES.glob("*/job.toml")), ids=lambda p: p.parent.name)
def test_a_job_file_runs_as_its_deck(example):
    from_file = korva.Job.read(example).run()
    from_deck = korva.Job.read(example.parent / "pile.inp").run()
    assert report_from(from_file.report_text) == report_from(from_deck.report_text)
    assert from_file.plot_text == from_deck.plot_text


@pytest.mark.parametrize("case", COMPLETING, ids=lambda p: p.name)
def test_toml_and_json_written_and_read_give_the_same_job(case, tmp_path):
    job = korva.Job.read(case)
    for syntax, text in (("toml", job.to_toml()), ("json", job.to_json())):
        path = tmp_path / f"job.{syntax}"
        path.write_text(text)
        again = korva.Job.read(path)
        assert again.cpt == job.cpt
        assert again.to_toml() == job.to_toml()
    first, second = job.run(), again.run()
    assert report_from(first.report_text) == report_from(second.report_text)
    assert first.plot_text == second.plot_text
    assert json.loads(job.to_json())["units"] in ("english", "si")


def test_the_same_text_as_korva_convert(korva_cli, tmp_path):
    deck = EXAMPLES / "open-pipe-sand-clay" / "pile.inp"
    subprocess.run([korva_cli, "convert", str(deck), "--to", "toml", "-o", str(tmp_path / "c.toml")],
                   check=True, capture_output=True)
    assert korva.Job.read(deck).to_toml() == (tmp_path / "c.toml").read_text()


def test_a_bad_job_file_names_the_line_and_the_field(tmp_path):
    text = (EXAMPLES / "open-pipe-sand-clay" / "job.toml").read_text()
    path = tmp_path / "bad.toml"
    path.write_text(text.replace("bottom = 100.0", "bottom = 10.0"))
    with pytest.raises(korva.InputError) as caught:
        korva.Job.read(path)
    assert caught.value.file == str(path)
    assert caught.value.line == 44
    assert caught.value.message == "layers[2].bottom: 10.0 is above top 30.0"


def test_a_job_a_job_file_cannot_hold_says_what():
    job = korva.Job.read(EXAMPLES / "open-pipe-sand-clay" / "pile.inp")
    job.soil = job.soil[:3]  # three points: no layers of a top and a bottom
    with pytest.raises(korva.InputError, match="the 3 soil points are not pairs"):
        job.to_toml()
