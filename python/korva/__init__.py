"""korva: axial capacity and short-term settlement of driven piles.

    import korva
    job = korva.Job.read("examples/open-pipe-sand-clay/pile.inp")
    result = job.run()
    result.capacity            # every method and penetration (pandas DataFrame)
    result.arrays("FHWA")      # one method as numpy arrays

pandas and matplotlib are imported only by the functions that need them.
"""

from ._errors import InputError
from ._job import (
    END_CONDITIONS,
    FIELD_UNITS,
    LOADING_TYPES,
    METHODS,
    PILE_TYPES,
    PLUG_OPTIONS,
    SOIL_COLUMNS,
    SOIL_TYPES,
    UNIT_SYSTEMS,
    Job,
    Options,
    Pile,
    SoilPoint,
    layer,
    unit_of,
)
from ._korva import __version__
from ._result import CAPACITY_COLUMNS, Result
from ._run import read_cpt, run_many

__all__ = [
    "CAPACITY_COLUMNS", "END_CONDITIONS", "FIELD_UNITS", "InputError", "Job", "LOADING_TYPES",
    "METHODS", "Options", "PILE_TYPES", "PLUG_OPTIONS", "Pile", "Result", "SOIL_COLUMNS",
    "SOIL_TYPES", "SoilPoint", "UNIT_SYSTEMS", "__version__", "layer", "read_cpt", "run_many",
    "unit_of",
]


def __getattr__(name):
    # `korva.plot` is imported on first use, so `import korva` does not import matplotlib.
    if name == "plot":
        import importlib

        return importlib.import_module(".plot", __name__)
    raise AttributeError(f"module 'korva' has no attribute {name!r}")
