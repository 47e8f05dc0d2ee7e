# make        installs missing Debian packages, builds, lays out the demo database in build/db
# make run    the same, then starts the program in build/db
# make test   the same, then runs every test through CTest
# make bench  whole-process benchmarks against grep (see README)
# make fuzz   runs each fuzzer for a bounded time (FUZZ_SECONDS, default 60; make test: 15)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@cd $(BUILD)/db && ./Quorbix.EXE

# The tests run twice: in the ordinary build, then in a second build under AddressSanitizer
# and UndefinedBehaviorSanitizer (its own db directory, and the end-to-end tests drive its
# sanitized program). Any sanitizer report fails the test that met it.
SANITIZE_BUILD = $(BUILD)/asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-15} FUZZ_JOBS=$(JOBS) bash tests/fuzz/run.sh $(BUILD)/fuzz

bench: build
	@bash tests/bench/run.sh $(BUILD)

fuzz: deps
	@bash tests/fuzz/run.sh

clean:
	rm -rf $(BUILD)
