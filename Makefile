# Thin wrapper over CMake. Build folders are reused between runs.
.PHONY: deps test bench clean

JOBS ?= $(shell nproc)

deps:
	scripts/install-deps

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
	cmake --build build/release -j $(JOBS)
	build/release/bench/kestrune_bench

clean:
	rm -rf build
