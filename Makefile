# make        installs missing Debian packages, builds, lays out the demo database in build/db
# make run    the same, then starts the program in build/db
# make test   the same, then runs every test through CTest
# make bench  whole-process benchmarks against grep (see README)
# make fuzz   runs each fuzzer for a bounded time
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

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash tests/bench/run.sh $(BUILD)

fuzz: deps
	@bash tests/fuzz/run.sh

clean:
	rm -rf $(BUILD)
