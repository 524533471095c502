"""Capacity against pile length (Job.length_study), the yield stress ratio of layer(), and the
errors of a stopped run naming the Job's field."""

import csv
import math
import subprocess

import pytest
from conftest import EXAMPLES

import korva

CONE_JOB = EXAMPLES / "blow-count-cpt-english"  # API, NGI, ICP/MTD, Fugro, UWA selected


def test_length_study_equals_separate_runs_of_the_pile_ending_at_each_length():
    job = korva.Job.read(CONE_JOB)
    lengths = [12.0, 25.0, 38.0, 50.0, 61.0, 72.0]
    study = job.length_study(lengths, workers=3)
    assert list(study.columns) == ["method", "length", "tip_length", "skin_friction",
                                   "end_bearing", "ultimate", "plugged", "printed"]
    assert set(study["method"]) >= {"FHWA", "API RP-2A", "NGI", "ICP/MTD", "Fugro", "UWA"}
    assert len(study) == len(lengths) * study["method"].nunique()
    for length in lengths:
        alone = job.copy()
        alone.pile.length = length + alone.pile.stickup
        result = alone.run(report=False)
        for name in result.methods:
            a = result.arrays(name)
            row = study[(study["method"] == name) & (study["length"] == length)].iloc[0]
            assert row["tip_length"] == a["length"][-1] == length
            assert (row["skin_friction"], row["end_bearing"], row["ultimate"]) == (
                a["skin_friction"][-1], a["end_bearing"][-1], a["ultimate"][-1]), (name, length)
    # A row of the 50 ft run's table at 25 ft is not the 25 ft pile for NGI and Fugro.
    full = job.run(report=False).capacity
    for name in ("NGI", "Fugro"):
        row_25 = full[(full["method"] == name) & (full["length"] == 25.0)]["ultimate"].iloc[0]
        pile_25 = study[(study["method"] == name) & (study["length"] == 25.0)]["ultimate"].iloc[0]
        assert abs(pile_25 - row_25) > 0.05 * row_25


def test_length_study_matches_the_front_end(tmp_path, korva_cli):
    study = korva.Job.read(EXAMPLES / "open-pipe-sand-clay").length_study(range(24, 37))
    out = subprocess.run([korva_cli, "run", str(EXAMPLES / "open-pipe-sand-clay" / "pile.inp"),
                          "--report", str(tmp_path / "p.out"), "--plot", str(tmp_path / "p.plt"),
                          "--lengths", "24:36:1", "--csv", str(tmp_path)],
                         capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    with open(tmp_path / "length_study.csv") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == 4 * 13
    for r in rows:
        mine = study[(study["method"] == r["method"])
                     & (study["length"] == float(r["embedded_length_ft"]))].iloc[0]
        assert mine["ultimate"] == float(r["ultimate_capacity_kip"])
        assert mine["printed"]


def test_length_study_refuses_lengths_and_names_the_stopped_one():
    job = korva.Job.read(EXAMPLES / "open-pipe-sand-clay")  # soil to 100 ft, 24 in pile
    for lengths in ([], [20, -1], [20, float("nan")]):
        with pytest.raises(ValueError):
            job.length_study(lengths)
    with pytest.raises(korva.InputError) as error:
        job.length_study([40, 99])
    e = error.value
    assert e.message.startswith("embedded length 99 ft: COMPUTATION DOES NOT PROCEED")
    assert (e.file, e.line, e.field) == ("pile.inp", None, "soil_profile_depth, pile.length")


def test_layer_takes_the_yield_stress_ratio_of_clay():
    clay = korva.layer(30, 60, soil_type="clay", undrained_shear_strength=1500,
                       yield_stress_ratio=2.5)
    assert [p.blow_count for p in clay] == [2.5, 2.5]
    assert clay[0].yield_stress_ratio == 2.5
    clay[1].yield_stress_ratio = 3.0
    assert clay[1].blow_count == 3.0
    job = korva.Job(units="english", pile=korva.Pile(outside_diameter=24, inside_diameter=23,
                                                     elastic_modulus=29e6, length=40),
                    soil=korva.layer(0, 80, soil_type="clay", effective_unit_weight=60,
                                     undrained_shear_strength=1500, yield_stress_ratio=2.5),
                    soil_profile_depth=80)
    # Column 10 of the soil point's second record (the blow count's column).
    assert job.input_text().splitlines()[10].split()[4] == "2.5"
    for values, message in [
        (dict(soil_type="sand", yield_stress_ratio=2.0), "a sand layer gives its blow_count"),
        (dict(soil_type=1, yield_stress_ratio=2.0), "a sand layer gives its blow_count"),
        (dict(soil_type="clay", yield_stress_ratio=2.0, blow_count=3.0), "give one of them"),
    ]:
        with pytest.raises(korva.InputError, match=message) as error:
            korva.layer(0, 10, **values)
        assert error.value.message.startswith("layer(0, 10): ")


def built_in_code(**pile):
    values = dict(outside_diameter=24.0, inside_diameter=23.0, elastic_modulus=29e6,
                  length=65.0, stickup=5.0)
    values.update(pile)
    return korva.Job(
        title="Built in code", pile=korva.Pile(**values),
        soil=korva.layer(0, 30, soil_type="sand", effective_unit_weight=110, friction_angle=32,
                         blow_count=10)
        + korva.layer(30, 100, soil_type="clay", effective_unit_weight=60,
                      undrained_shear_strength=2000),
        soil_profile_depth=100, methods=["FHWA", "API RP-2A"])


def shallow(job):
    job.soil_profile_depth = 50


def depth_out_of_order(job):
    job.soil[3].depth = 20


def bad_weight(job):
    job.soil[1].effective_unit_weight = 0


@pytest.mark.parametrize("change, field, message", [
    (lambda j: setattr(j.pile, "type", "H-pile"),
     "pile.outside_diameter, pile.inside_diameter, pile.tip_area", "the cross-section area"),
    (lambda j: setattr(j.pile, "outside_diameter", 0), "pile.outside_diameter",
     "the outside diameter is 0"),
    (lambda j: setattr(j.options, "tension_factor", -1), "options.tension_factor",
     "the tension factor is -1"),
    (depth_out_of_order, "soil[3].depth", "the depth of soil point 4 is 20"),
    (bad_weight, "soil[1].effective_unit_weight", "the effective unit weight of soil point 2"),
    (shallow, "soil_profile_depth, pile.length", "COMPUTATION DOES NOT PROCEED"),
])
def test_a_stopped_job_built_in_code_names_the_field(change, field, message):
    job = built_in_code()
    change(job)
    with pytest.raises(korva.InputError) as error:
        job.run()
    e = error.value
    assert (e.file, e.line, e.field) == (None, None, field)
    assert e.message.startswith(message)
    assert str(e).startswith(f"{field}: {message}")
    assert "input.dat" not in str(e) and "None" not in str(e)
    assert e.result.status == 1
    # run_many names it in the same way, returned or raised.
    returned = korva.run_many([built_in_code(), job], errors="return")
    assert returned[0].completed and returned[1].field == field
    with pytest.raises(korva.InputError) as raised:
        korva.run_many([job])
    assert raised.value.field == field


def test_a_stopped_job_read_from_a_file_names_the_file_and_the_field(tmp_path):
    job = korva.Job.read(EXAMPLES / "open-pipe-sand-clay" / "pile.inp")
    job.pile.outside_diameter = -1
    with pytest.raises(korva.InputError) as error:
        job.run()
    assert (error.value.file, error.value.line, error.value.field) == (
        "pile.inp", None, "pile.outside_diameter")
    assert str(error.value).startswith("pile.inp: pile.outside_diameter: the outside diameter")


def test_deck_fields_follow_every_line_of_the_input_data_file():
    from korva._job import _deck_fields

    job = built_in_code()
    o = job.options
    o.verification_depths = [10.0, 20.0]
    o.tz_multipliers = [(0.0, 1.0, 1.0)]
    o.tip_movements = [0.1, 0.2, 0.5]
    o.tip_curve_multipliers = (1.0, 1.0)
    job.pile.section_table = [(0.0, 30.0), (60.0, 30.0)]
    for j in (job, built_in_code()):
        lines = j.input_text().splitlines()
        names = _deck_fields(j)
        assert len(names) == len(lines)
        # Spot checks: a soil point's second line, a section row, the last line.
        assert names[9 + 2 * 3 + 1] == "soil[3]"
    names = _deck_fields(job)
    lines = job.input_text().splitlines()
    assert names[lines.index("0.0 30.0")] == "pile.section_table[0]"
    assert names[-1] == "options.tip_curve_multipliers"


def test_result_at_gives_the_printed_methods_side_by_side():
    result = korva.Job.read(EXAMPLES / "open-pipe-sand-clay").run(report=False)
    frame = result.at([10, 20.5, 55, 70])
    assert list(frame.columns.levels[0]) == sorted(["FHWA", "USACE", "Revised Lambda",
                                                    "API RP-2A"])
    assert list(frame.index) == [10.0, 20.5, 55.0, 70.0]
    for name in ("FHWA", "API RP-2A"):
        a = result.arrays(name)
        row = {float(length): i for i, length in enumerate(a["length"])}
        for q in ("skin_friction", "end_bearing", "ultimate"):
            assert frame[name][q][10.0] == a[q][row[10.0]]
            assert frame[name][q][55.0] == a[q][-1]
            # Between two rows: the straight line between them.
            assert frame[name][q][20.5] == pytest.approx((a[q][row[20.0]] + a[q][row[21.0]]) / 2)
        assert math.isnan(frame[name]["ultimate"][70.0])  # below the tip
    assert list(result.at([30], methods=[1]).columns.levels[0]) == ["FHWA"]
    with pytest.raises(ValueError):
        result.at([-1])


def test_cone_data_warnings_of_a_result():
    si = korva.Job.read(EXAMPLES / "closed-pipe-si")
    job = korva.Job.from_text(
        korva.Job.read(EXAMPLES / "blow-count-cpt-english").input_text(), name="pile.inp")
    job.cpt = [(0.0, 0.0), (10.0, 8000.0), (20.0, 8000.0)]  # kPa in an English job, to 20 ft
    warnings = job.run(report=False).cone_data_warnings
    assert len(warnings) == 2
    assert warnings[0].startswith("the cone data end at 20.00 ft, 30.00 ft above the pile tip")
    assert "looks written in kPa (an SI file)" in warnings[1]
    assert si.run(report=False).cone_data_warnings == []


def test_plots_show_the_selected_methods_and_the_length_study():
    import matplotlib

    matplotlib.use("Agg")
    import korva.plot as kp

    job = korva.Job.read(EXAMPLES / "closed-pipe-si")  # FHWA, USACE, API selected; all run
    result = job.run(report=False)
    assert len(result.methods) > 3
    labels = [line.get_label() for line in kp.ultimate(result).lines]
    assert labels == ["FHWA", "USACE", "API RP-2A"]
    assert [line.get_label() for line in kp.unit_side_friction(result).lines] == labels
    study = job.length_study([4.0, 6.0, 8.0, 10.0])
    assert study.attrs["units"] == {"length": "m", "force": "kN"}
    ax = kp.length_study(study, load=500.0)
    drawn = [line for line in ax.lines if line.get_label() in labels]
    assert [line.get_label() for line in drawn] == labels
    fhwa = study[study["method"] == "FHWA"]
    assert list(drawn[0].get_ydata()) == list(fhwa["length"])
    assert "embedded length (m)" == ax.get_ylabel()
    assert "kN" in ax.get_xlabel()
