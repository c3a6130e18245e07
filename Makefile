# One entry point for every set-up, build and check. Each target installs what
# it needs first, so they all work on a fresh machine.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CONFIGURE = cmake -S . -G Ninja -Wno-dev

# Nothing here ever announces beyond this machine.
export NORVANE_ANNOUNCE_ADDRESS := 127.0.0.1

.PHONY: all deps build test sanitize clean

all: build

deps:
	@bash scripts/deps.sh build

build: deps
	$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize: deps
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNORVANE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz build-bench
