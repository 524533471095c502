# Two commands do everything on a fresh machine: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_EXAMPLE ?= examples/open-pipe-sand-clay
BUILD_TYPE ?= Release
# Extra configure options, e.g. CMAKE_ARGS=-DCMAKE_CXX_COMPILER=clang++
CMAKE_ARGS ?=

.PHONY: all build deps test test-sanitize python demo install bench clean

all: build

# Installs the Debian packages of tools/debian-packages.txt that are missing (as root), or
# prints the apt-get command to type.
deps:
	tools/install-deps.sh

# The library and the front end alone: no test framework needed.
demo:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVA_BUILD_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target korva_cli
	rm -rf $(BUILD)/demo
	$(BUILD)/korva demo $(DEMO_EXAMPLE) $(BUILD)/demo

# The program, the shared library, its headers and the CMake and pkg-config files under PREFIX
# (bin/korva, lib/, include/korva, share/doc/korva); e.g. make install PREFIX=/usr/local as root.
# With the default prefix, put ~/.local/bin on PATH if it is not there. A build folder made
# already (by make test) is used as it is; a new one is made without the tests, as make demo does.
PREFIX ?= $(HOME)/.local
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKORVA_BUILD_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target korva_cli korva
	cmake --install $(BUILD) --prefix $(PREFIX)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVA_BUILD_TESTS=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The Python package alone: build the extension, install it into build/python-venv, run its tests.
python: build
	ctest --test-dir $(BUILD) --output-on-failure -R python_package

# Whole-run benchmarks (Google Benchmark, Debian: libbenchmark-dev) in an optimised build of its
# own; BENCH_ARGS passes options, e.g. BENCH_ARGS=--benchmark_filter=maximal. Then the speed
# figures against their targets (bench/figures.py): the floor ratio, the instruction count
# (Debian: valgrind), the batch speed-ups, the fuzz targets' rate (a Clang fuzz build in
# build-fuzz, made here when clang++ is there), the demo in process and the CSV and JSON writers
# against the run. FIGURES picks some of them, e.g. FIGURES=ratio,instructions;
# BENCH_DIR=/dev/shm puts the benchmarks' and the figures' work files in memory.
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FIGURES ?= ratio,instructions,batch,fuzz,demo,writers
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_BENCH=ON -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_PYTHON=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(if $(BENCH_DIR),TMPDIR=$(BENCH_DIR)) $(BENCH_BUILD)/bench/korva_bench $(BENCH_ARGS)
	if command -v clang++ >/dev/null 2>&1 && CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_FUZZ=ON -DKORVA_BUILD_TESTS=OFF; then \
	  for target in input_file_fuzzer run_fuzzer cpt_import_fuzzer; do \
	    cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $$target \
	    || echo "make bench: $$target not built, its figure is skipped"; done; fi
	python3 bench/figures.py --bench-build $(BENCH_BUILD) --fuzz-build $(FUZZ_BUILD) --only $(FIGURES) \
	  $(if $(BENCH_DIR),--work-dir $(BENCH_DIR))

clean:
	rm -rf $(BUILD)
