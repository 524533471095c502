"""Results against the report the same run prints: every printed row of every method table."""

import numpy as np
import pytest
from conftest import COMPLETING, STOPPING

import korva


def report_tables(report: str, result):
    """Per method whose table is printed: the numbers of its rows and their plug markers."""
    lines = report.splitlines()
    n = len(result.printed_rows)
    tables = {}
    for info in result.method_info:
        if not info["printed"]:
            continue
        title = next(i for i, line in enumerate(lines) if info["title"] in line)
        rows = lines[title + 6:title + 6 + n]
        tables[info["name"]] = (
            [[float(v) for v in row.replace("*", " ").split()] for row in rows],
            ["*" in row for row in rows],
        )
    return tables


@pytest.mark.parametrize("case", COMPLETING, ids=lambda p: p.name)
def test_printed_rows_equal_the_report(case):
    result = korva.Job.read(case).run()
    tables = report_tables(result.report_text, result)
    assert tables, "no method table printed"
    for name, (rows, markers) in tables.items():
        info = next(i for i in result.method_info if i["name"] == name)
        a = result.arrays(name)
        k = result.printed_rows
        columns = [(a["length"][k], 2)]
        if any(a["depth"][k] != a["length"][k]):
            columns.append((a["depth"][k], 2))  # a battered pile's table has the depth column
        columns += [(a["skin_friction"][k], 1), (a["end_bearing"][k], 1), (a["ultimate"][k], 1)]
        if info["plug_column"]:
            columns.append((a["plug"][k], 2))
            assert markers == list(a["plugged"][k]), name
        printed = np.array(rows)
        assert printed.shape == (len(k), len(columns)), name
        for c, (values, decimals) in enumerate(columns):
            # The report rounds to its field's decimals; the arrays hold the full values.
            assert np.all(np.abs(printed[:, c] - values) <= 0.5 * 10.0**-decimals + 1e-9), (name, c)


def test_capacity_table_holds_every_method_and_penetration():
    result = korva.Job.read(COMPLETING[0]).run()
    cap = result.capacity
    assert list(cap.columns) == list(korva.CAPACITY_COLUMNS)
    assert list(cap["method"].unique()) == result.methods == ["FHWA", "USACE", "Revised Lambda",
                                                              "API RP-2A"]
    assert len(cap) == 4 * result._raw.increment_count
    fhwa = cap[cap["method"] == "FHWA"]
    assert np.allclose(fhwa["ultimate"], fhwa["skin_friction"] + fhwa["end_bearing"])
    assert list(result.printed("FHWA")["penetration"]) == list(result.printed_rows + 1)


def test_tension_says_end_bearing_holds_the_self_weight():
    tension = next(p for p in COMPLETING if "tension" in p.name)
    result = korva.Job.read(tension).run()
    assert result.tension and all(i["self_weight"] for i in result.method_info)
    assert "SELF" in result.report_text
    compression = korva.Job.read(COMPLETING[0]).run()
    assert not compression.tension and "SELF" not in compression.report_text


def test_load_settlement_and_curves_match_the_report():
    result = korva.Job.read(COMPLETING[1]).run()  # SI, tip movements and verification depths
    assert result.units["system"] == "si" and result.units["force"] == "kN"
    ls = result.load_settlement
    assert list(ls["tip_movement"]) == [0.002, 0.01, 0.05]  # the input's list, mm to m
    lines = result.report_text.splitlines()
    head = next(i for i, line in enumerate(lines) if "TOP  LOAD" in line)
    printed = np.array([[float(v) for v in line.split()] for line in lines[head + 2:head + 5]])
    # Four significant digits in the report (E10.4): within half a unit of the last one.
    assert np.allclose(printed, ls.to_numpy(), rtol=5e-4, atol=0)
    assert set(result.load_distribution["tip_movement"]) == set(ls["tip_movement"])
    assert len(result.tip_curve) == 10
    tz = result.tz_curves
    assert (tz.groupby("curve").size() == 10).all()
    # Depths outside the soil print no curve: two of the three verification depths remain.
    assert result.verification["curve"].nunique() == 2


def test_warnings_and_units():
    result = korva.Job.read(COMPLETING[2]).run()  # blow counts and the cone-based methods
    assert result.units == {"length": "ft", "small_length": "in", "force": "kip",
                            "stress": "ksf", "density": "lb/ft3", "area": "in2",
                            "modulus": "psi", "system": "english", "movement": "in",
                            "load_transfer": "psi"}
    for w in result.warnings:
        assert w.text in result.report_text
        assert w.method is None or w.method in result.methods


def test_heading_and_input_echo_are_what_the_report_shows():
    result = korva.Job.read(COMPLETING[0]).run()  # open pipe: sand over clay, no user limits
    lines = result.report_text.splitlines()
    heading = result.heading
    assert f"     Name of input data file     : {heading['input_name']}" in lines
    assert f"     Name of output file         : {heading['report_name']}" in lines
    assert f"     Name of plot output file    : {heading['plot_name']}" in lines
    for text in heading["lines"]:  # blank for a job run from texts
        assert any(line.rstrip() == f"     {text}".rstrip() for line in lines)
    assert any(f"Version {heading['version_label']}" in line for line in lines[:5])

    echo = result.input["echo"]
    assert echo["title_lines"][0].rstrip() == result.input["titles"][0]
    soil = echo["soil"]
    assert list(soil["depth"]) == list(result.input["soil_depth"])
    # The report's soil table: one row per point, Nq of FHWA and USACE in its last columns.
    head = next(i for i, line in enumerate(lines) if "ARMY C." in line)
    count = len(soil["depth"])
    rows = [line.replace("*", " ").split() for line in lines[head + 2:head + 2 + count]]
    assert np.allclose([float(r[-2]) for r in rows], soil["fhwa_nq"], atol=0.005)
    assert np.allclose([float(r[-1]) for r in rows], soil["usace_nq"], atol=0.005)
    assert soil["friction_limit_unset"].all() and soil["max_unit_friction"][0] == 9999999.0


def test_input_echo_is_none_when_the_input_checks_stop_the_run():
    with pytest.raises(korva.InputError) as stopped:
        korva.Job.read(STOPPING).run()
    result = stopped.value.result
    assert result.input["echo"] is None
    assert result.heading["input_name"]
