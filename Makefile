# One entry point for every set-up, build and check. Each target installs what
# it needs first, so they all work on a fresh machine.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# ccache, when installed, keeps compiled objects across builds and build folders.
CONFIGURE = cmake -S . -G Ninja -Wno-dev $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Nothing here ever announces beyond this machine.
export NORVANE_ANNOUNCE_ADDRESS := 127.0.0.1

.PHONY: all deps build test demo sanitize tsan fuzz fuzz-run bench bench-compile screenshots clean

all: build

deps:
	@bash scripts/deps.sh build

build: deps
	$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# Runs the bundled example documents end to end.
demo: build
	bash scripts/demo.sh build

# Unoptimised, with line tables only: the cheapest build to compile, and
# enough for the sanitizers' reports. Suppressed leaks are not listed at exit:
# the list would end the standard error of every program a test reads.
sanitize: deps
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNORVANE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The engine's and the runner's tests, and the node tests of the TCP and
# microphone-array toolboxes, under ThreadSanitizer (not part of CI). Qt is
# not built for it: scripts/tsan.supp silences reports inside Qt's own
# internals only. The Markov toolbox's tests are left out: under it they
# crash before main, in the resolver of a multi-versioned kernel.
TSAN_TESTS = vane-tests qtvane-tests nvqttcp-node-tests sondrel-node-tests
tsan: deps
	$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target qtvane nvtest_toolbox audio $(TSAN_TESTS)
	for t in $(TSAN_TESTS); do \
	  TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
	    build-tsan/bin/$$t || exit 1; \
	done

# libFuzzer targets, built with clang 16 (clang 14 lacks std::source_location
# with Debian's C++ library); fuzz-run runs each for FUZZ_SECONDS from its
# seed corpus (the corpus in the repo is never written to).
# FUZZ_BUILD_TYPE=Debug makes them quicker to compile (CI only compiles them).
FUZZ_SECONDS ?= 300
FUZZ_BUILD_TYPE ?= RelWithDebInfo
fuzz:
	@bash scripts/deps.sh build fuzz
	CC=clang-16 CXX=clang++-16 $(CONFIGURE) -B build-fuzz -DCMAKE_BUILD_TYPE=$(FUZZ_BUILD_TYPE) -DNORVANE_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

fuzz-run: fuzz
	@set -e; for t in build-fuzz/bin/fuzz_*; do \
	  name=$${t##*/fuzz_}; work=build-fuzz/corpus/$$name; mkdir -p $$work; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$work fuzz/corpus/$$name; \
	done

# Compiles the benchmarks in the test build, without running them (CI).
bench-compile: build
	@bash scripts/deps.sh bench
	$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNORVANE_BENCH=ON
	cmake --build build -j $(JOBS) --target benchmarks

# Benchmarks, in an optimised build of their own; each is repeated
# BENCH_RUNS times and summed up by its best and median.
BENCH_RUNS ?= 5
bench:
	@bash scripts/deps.sh build bench
	$(CONFIGURE) -B build-bench -DCMAKE_BUILD_TYPE=Release -DNORVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@mkdir -p build-bench/results; set -e; for b in build-bench/bin/bench_*; do echo "== $$b"; \
	  $$b --benchmark_repetitions=$(BENCH_RUNS) --benchmark_display_aggregates_only=true \
	    --benchmark_out=build-bench/results/$${b##*/}.json --benchmark_out_format=json; \
	  /usr/bin/python3 bench/summary.py build-bench/results/$${b##*/}.json; done
	@echo "== probe server load"; /usr/bin/python3 bench/probe_load.py build-bench
	@echo "== probe server flood"; /usr/bin/python3 bench/probe_load.py build-bench flood
	@echo "== MFCC document"; env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 bench/mfcc_document.py build-bench
	@echo "== localisation documents"; /usr/bin/python3 bench/localization_documents.py build-bench

# Renders the README's pictures with Xvfb; no test needs a display.
screenshots: build
	@bash scripts/deps.sh screenshots
	NORVANE_PATH=$(CURDIR)/toolbox xvfb-run -a build/bin/network-screenshot qtvane/editor/tools/screenshot.n docs/images/network.png
	xvfb-run -a build/bin/editor-screenshot examples/mfcc.n docs/images/editor.png mfcc_frames
	xvfb-run -a build/bin/viewer-screenshot docs/images/viewer.png

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
