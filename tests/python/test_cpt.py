"""korva.read_cpt: the engine's readers of cone data from the field, from Python."""

import numpy as np
import pytest
from conftest import EXAMPLES, ROOT

import korva

DATA = ROOT / "tests" / "cpt_import" / "data"
pytestmark = pytest.mark.skipif(not (DATA / "cpt-01.gef").exists(),
                                reason="this tree has no cone data readers")


def test_gef_profile_in_both_unit_systems():
    depth, qc = korva.read_cpt(DATA / "cpt-01.gef")
    assert len(depth) > 10 and np.all(np.diff(depth) > 0)
    feet, psf = korva.read_cpt(DATA / "cpt-01.gef", units="english")
    assert np.allclose(feet * 0.3048, depth)
    assert np.allclose(psf * 0.45359237 * 9.80665 / 0.3048**2 / 1000, qc)


def test_a_file_of_several_tests_needs_the_test_named():
    with pytest.raises(korva.InputError) as error:
        korva.read_cpt(DATA / "dispatch.xml")
    assert error.value.file.endswith("dispatch.xml") and error.value.line is not None
    assert "expected one cone test" in error.value.message
    depth, qc = korva.read_cpt(DATA / "dispatch.xml", test="CPT000000098765")
    assert len(depth) == len(qc) > 0


def test_imported_cone_data_feed_a_run():
    job = korva.Job.read(EXAMPLES / "blow-count-cpt-english")
    job.cpt = list(zip(*korva.read_cpt(DATA / "cpt-01.gef", units="english")))
    result = job.run()
    assert np.allclose(result.input["cpt_qc"], [q for _, q in job.cpt])
