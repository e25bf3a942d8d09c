# Front door of the project. `make example` builds and runs the example job,
# `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/staff

.PHONY: all build example test asan-test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Runs the example job through the launcher of the FlagQuoted edition and
# shows the output file; then the payments file of several record types
# through harvel-batch, into $(BUILD)/example, and shows its payments.
example: build
	cd $(dir $(EXAMPLE)) && $(CURDIR)/$(BUILD)/FlagQuoted/launcher $(notdir $(EXAMPLE))
	cat $(EXAMPLE).xtr
	mkdir -p $(BUILD)/example
	$(BUILD)/FlagQuoted/harvel-batch -f examples/payments.toml -o $(BUILD)/example examples/payments.dat
	cat $(BUILD)/example/payments.payment.csv

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHARVEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-package

# Builds the Debian package of one edition into $(PACKAGE_BUILD)/:
# `make package` (FlagQuoted, package harvel) or
# `make package EDITION=AutoQuoted` (package harvel-autoquoted).
# Install it with `apt-get install ./$(PACKAGE_BUILD)/<name>.deb`.
EDITION       ?= FlagQuoted
PACKAGE_BUILD ?= build-package
.PHONY: package
package:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DHARVEL_TESTS=OFF -DHARVEL_EDITION=$(EDITION)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Measures harvel and harvel-batch beside cat, cut, mawk, gawk and ffe on
# generated data and prints
# the table of medians and ratios (bench/README.md), then the instructions
# harvel-batch takes a record on ASCII, UTF-8 and a code page
# (bench/encoding_bench.sh). BENCH_ARGS passes options to the first script,
# for instance BENCH_ARGS=--quick.
BENCH_BUILD ?= build-bench
BENCH_ARGS  ?=
.PHONY: bench
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target harvel_AutoQuoted harvel_FlagQuoted harvel-batch_AutoQuoted \
	  harvel-batch_FlagQuoted
	python3 bench/run_bench.py --build $(BENCH_BUILD) $(BENCH_ARGS)
	bash bench/encoding_bench.sh $(BENCH_BUILD)

# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in $(FUZZ_BUILD), replays each one's kept
# corpus (tests/fuzz/corpus/<target>) and runs it for $(FUZZ_SECONDS)
# seconds; fails on any crash, leak, undefined behaviour or broken invariant.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX     ?= clang++-14
.PHONY: fuzz
fuzz:
	cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
