# make demo   - set up the machine, build, and play a short cross-probe session
# make test   - set up the machine, build, and run every test (CTest under Wine and Xvfb)
# make bench  - build and run the benchmark program
# make check-modules - build and test each module alone, with only what it builds on
# make soak   - many link cycles and poll ticks through the installed add-in; fails when handles or memory grow
# make stress - layout processes at once on one exchange directory, and real writers of the exchange files,
#               through the installed add-in; fails on any fault, loss or double application
# make dist   - dist/VantikToolSX-<version>.zip: the 32-bit and 64-bit add-in, the try-out host, the doctor,
#               the simulator, INSTALL.txt and CHANGELOG.md
# make fuzz   - build the native fuzz targets and run each FUZZ_SECONDS seconds (default 5)
SHELL := /bin/bash
BUILD_ROOT ?= build
JOBS ?= 2
MAKEFLAGS += --no-print-directory

TEST_ARCH = $(shell tools/test-arch)
TEST_BUILD = $(BUILD_ROOT)/$(TEST_ARCH)
# Where this machine runs 32-bit programs it runs 64-bit ones too: the add-in's
# link, registration and end-to-end tests then run in a 64-bit tree as well.
OTHER_ARCH = $(if $(filter i686,$(TEST_ARCH)),x86_64)
OTHER_BUILD = $(BUILD_ROOT)/$(OTHER_ARCH)
BITNESS_TARGETS = registration_tests addin_link_tests endtoend_tests vantik_refhost_program
PRODUCT_BUILD = $(BUILD_ROOT)/i686-product
PRODUCT64_BUILD = $(BUILD_ROOT)/x86_64-product
# The benchmark measures code built as the shipped DLL is.
BENCH_BUILD = $(BUILD_ROOT)/$(TEST_ARCH)-release
FUZZ_BUILD = $(BUILD_ROOT)/fuzz
FUZZ_SECONDS ?= 5
CONFIGURE = cmake --no-warn-unused-cli -S .

.PHONY: setup build product test demo bench soak stress check-modules dist fuzz clean

setup:
	@tools/setup.sh

product: setup
	@$(CONFIGURE) -B $(PRODUCT_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DVANTIK_PRODUCT_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(PRODUCT_BUILD) -j$(JOBS)
	@$(CONFIGURE) -B $(PRODUCT64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
	    -DVANTIK_PRODUCT_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(PRODUCT64_BUILD) -j$(JOBS) --target VantikToolSX vantik_tryout

build: setup product
	@$(CONFIGURE) -B $(TEST_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(TEST_ARCH).cmake \
	    -DVANTIK_PRODUCT_DLL=$(abspath $(PRODUCT_BUILD))/bin/VantikToolSX.DLL \
	    -DVANTIK_PRODUCT64_DLL=$(abspath $(PRODUCT64_BUILD))/bin/VantikToolSX.DLL >/dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS)
ifneq ($(OTHER_ARCH),)
	@$(CONFIGURE) -B $(OTHER_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(OTHER_ARCH).cmake >/dev/null
	@cmake --build $(OTHER_BUILD) -j$(JOBS) --target $(BITNESS_TARGETS)
endif

# The 64-bit run goes ahead whatever the first one gave; make test fails when either failed.
test: build
	@cd $(TEST_BUILD) && xvfb-run -a ctest --output-on-failure --timeout 600; status=$$?; \
	if [[ -n "$(OTHER_ARCH)" ]]; then \
	    echo "== the add-in's link, registration and end-to-end tests, $(OTHER_ARCH) build"; \
	    cd $(abspath $(OTHER_BUILD)) && xvfb-run -a ctest -L bitness --output-on-failure --timeout 600 || status=1; \
	    echo "tests ran against the 32-bit and the 64-bit add-in"; \
	else \
	    echo "tests ran against the 64-bit add-in only: this machine cannot run 32-bit programs"; \
	fi; \
	exit $$status

demo: build
	@tools/demo.sh $(TEST_BUILD)

bench: setup
	@$(CONFIGURE) -B $(BENCH_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(TEST_ARCH).cmake \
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
	@tools/make-dist --build $(PRODUCT_BUILD) --build64 $(PRODUCT64_BUILD) --output dist

fuzz:
	@tools/setup.sh fuzz
	@$(MAKE) -s -C fuzz -j$(JOBS) BUILD=$(abspath $(FUZZ_BUILD))
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD_ROOT)
