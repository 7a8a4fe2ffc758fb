# make demo   - set up the machine, build, and play a short cross-probe session
# make test   - set up the machine, build, and run every test (CTest under Wine and Xvfb)
# make bench  - build and run the benchmark program
# make check-modules - build and test each module alone, with only what it builds on
# make soak   - many link cycles and poll ticks through the installed add-in; fails when handles or memory grow
# make stress - layout processes at once on one exchange directory, and real writers of the exchange files,
#               through the installed add-in; fails on any fault, loss or double application
# make dist   - dist/VantikToolSX-<version>-win32.zip: the add-in, the doctor, the simulator, INSTALL.txt
# make fuzz   - build the native fuzz targets and run each FUZZ_SECONDS seconds (default 5)
SHELL := /bin/bash
BUILD_ROOT ?= build
JOBS ?= 2
MAKEFLAGS += --no-print-directory

TEST_ARCH = $(shell tools/test-arch)
TEST_BUILD = $(BUILD_ROOT)/$(TEST_ARCH)
PRODUCT_BUILD = $(BUILD_ROOT)/i686-product
# The benchmark measures code built as the shipped DLL is.
BENCH_BUILD = $(BUILD_ROOT)/$(TEST_ARCH)-release
FUZZ_BUILD = $(BUILD_ROOT)/fuzz
FUZZ_SECONDS ?= 5

.PHONY: setup build product test demo bench soak stress check-modules dist fuzz clean

setup:
	@tools/setup.sh

product: setup
	@cmake --no-warn-unused-cli -S . -B $(PRODUCT_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DVANTIK_PRODUCT_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(PRODUCT_BUILD) -j$(JOBS)

build: setup product
	@cmake --no-warn-unused-cli -S . -B $(TEST_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(TEST_ARCH).cmake \
	    -DVANTIK_PRODUCT_DLL=$(abspath $(PRODUCT_BUILD))/bin/VantikToolSX.DLL >/dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS)

test: build
	@cd $(TEST_BUILD) && xvfb-run -a ctest --output-on-failure --timeout 600

demo: build
	@tools/demo.sh $(TEST_BUILD)

bench: setup
	@cmake --no-warn-unused-cli -S . -B $(BENCH_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(TEST_ARCH).cmake \
	    -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCH_BUILD) -j$(JOBS) --target vantik_bench
	@cd $(BENCH_BUILD) && ./wine-run bin/vantik_bench.exe

# More rounds: make soak SOAK_CYCLES=20000 SOAK_TICKS=600 (a tick takes a second).
SOAK_CYCLES ?= 1000
SOAK_TICKS ?= 30
soak: build
	@tools/soak.sh $(TEST_BUILD) $(SOAK_CYCLES) $(SOAK_TICKS)

# Smaller or larger runs: make stress STRESS_ROUNDS=100 STRESS_PROCESSES=8 (also
# STRESS_FOREIGN, STRESS_CYCLES, STRESS_WRITER_ENTRIES, STRESS_TRIALS); the
# incoming writers and the burst: STRESS_MESSAGES=2000 STRESS_BURST=3000.
STRESS_PROCESSES ?= 4
STRESS_ROUNDS ?= 15
STRESS_FOREIGN ?= 50
STRESS_CYCLES ?= 60
STRESS_WRITER_ENTRIES ?= 300
STRESS_TRIALS ?= 6
STRESS_MESSAGES ?= 500
STRESS_BURST ?= 600
stress: build
	@STRESS_PROCESSES=$(STRESS_PROCESSES) STRESS_ROUNDS=$(STRESS_ROUNDS) STRESS_FOREIGN=$(STRESS_FOREIGN) \
	    STRESS_CYCLES=$(STRESS_CYCLES) STRESS_WRITER_ENTRIES=$(STRESS_WRITER_ENTRIES) \
	    STRESS_TRIALS=$(STRESS_TRIALS) STRESS_MESSAGES=$(STRESS_MESSAGES) STRESS_BURST=$(STRESS_BURST) \
	    tools/stress.sh $(TEST_BUILD)

check-modules: setup
	@tools/check-modules

dist: setup
	@tools/make-dist --build $(PRODUCT_BUILD) --output dist

fuzz:
	@tools/setup.sh fuzz
	@$(MAKE) -s -C fuzz -j$(JOBS) BUILD=$(abspath $(FUZZ_BUILD))
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD_ROOT)
