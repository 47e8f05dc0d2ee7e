# make        installs missing Debian packages, builds, lays out the demo database in build/db
# make run    the same, then starts the program in build/db
# make test   the same, then runs every test through CTest
# make package  the same, then writes the Debian package build/quorbix_VERSION-REVISION_ARCH.deb
# make bench  whole-process benchmarks beside grep, rg -j1 and a read floor (docs/performance.md);
#             BENCH_X1000=1 adds the database 1000 times the demo's (about 1.5 GB, made once)
# make fuzz   runs each fuzzer for a bounded time (FUZZ_SECONDS, default 60; make test: 15)
BUILD ?= build
JOBS ?= $(shell nproc)
# The builds below are make runs of their own: no "Entering directory" lines from them.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test package bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

# A build directory copied or moved with the checkout is configured afresh.
configure: deps
	@bash scripts/fresh-build-dir.sh $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The build's quorbix command finds the program in build/db whatever cover name "R" gave it.
run: build
	@cd $(BUILD)/db && ../quorbix

package: build
	@cmake --build $(BUILD) --target package

# The tests run twice: in the ordinary build, then in a second build under AddressSanitizer
# and UndefinedBehaviorSanitizer (its own db directory, and the end-to-end tests drive its
# sanitized program). Any sanitizer report fails the test that met it.
SANITIZE_BUILD = $(BUILD)/asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Every test and fuzzer runs with a temporary directory of its own, which must be empty again
# at the end: a test that leaves something behind fails the run.
TEST_TMP = $(abspath $(BUILD))/test-tmp

test: build
	@rm -rf $(TEST_TMP) && mkdir -p $(TEST_TMP)
	@cd $(BUILD) && TMPDIR=$(TEST_TMP) ctest --output-on-failure -j $(JOBS)
	@bash scripts/fresh-build-dir.sh $(SANITIZE_BUILD)
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && TMPDIR=$(TEST_TMP) $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	@TMPDIR=$(TEST_TMP) FUZZ_SECONDS=$${FUZZ_SECONDS:-15} FUZZ_JOBS=$(JOBS) bash tests/fuzz/run.sh $(BUILD)/fuzz
	@left="$$(find $(TEST_TMP) -mindepth 1 -maxdepth 1)"; if [ -n "$$left" ]; then \
	  echo "the tests left these behind in the temporary directory:"; echo "$$left"; exit 1; fi
	@rmdir $(TEST_TMP)

bench: build
	@bash tests/bench/run.sh $(BUILD) $(if $(BENCH_X1000),--x1000)

fuzz: deps
	@bash tests/fuzz/run.sh

clean:
	rm -rf $(BUILD)
