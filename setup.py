"""Installs the Python package `korva` (python/korva) with its extension, built by CMake.

    /usr/bin/python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation --no-index .

Everything comes from the system: CMake, a C++20 compiler, pybind11 and numpy (Debian:
cmake g++ pybind11-dev python3-dev python3-numpy python3-setuptools python3-wheel). The CMake
build tree is build-python/cmake (KORVA_CMAKE_BUILD_DIR changes it, KORVA_BUILD_JOBS its
parallel jobs); KORVA_PREBUILT_EXTENSION installs an extension already built instead.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(ROOT, "build-python")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(korva VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    """Builds korva._korva with the project's CMake build (target _korva)."""

    def build_extension(self, ext):
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        built = os.environ.get("KORVA_PREBUILT_EXTENSION")
        if not built:
            tree = os.environ.get("KORVA_CMAKE_BUILD_DIR", os.path.join(WORK, "cmake"))
            jobs = os.environ.get("KORVA_BUILD_JOBS", "4")
            subprocess.check_call(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                                   "-DKORVA_BUILD_TESTS=OFF", "-DKORVA_BUILD_PYTHON=ON",
                                   f"-DPYTHON_EXECUTABLE={sys.executable}"])
            subprocess.check_call(["cmake", "--build", tree, "--target", "_korva", "-j", jobs])
            built = glob.glob(os.path.join(tree, "python", "korva", "_korva*.so"))[0]
        shutil.copyfile(built, target)


os.makedirs(WORK, exist_ok=True)
setup(
    name="korva",
    version=project_version(),
    description="Axial capacity and short-term settlement of driven piles",
    packages=["korva"],
    package_dir={"": "python"},
    ext_modules=[Extension("korva._korva", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"tables": ["pandas"], "plots": ["matplotlib"]},
    options={"build": {"build_base": os.path.join(WORK, "setuptools")},
             "egg_info": {"egg_base": WORK}},
    zip_safe=False,
)
