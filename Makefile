# Thin wrapper over CMake. Build folders are reused between runs.
.PHONY: deps test bench fuzz run install uninstall package clean

JOBS ?= $(shell nproc)
# Where `make install` puts the program; DESTDIR, when set, is put before it.
PREFIX ?= /usr/local
# How long `make fuzz` runs each target.
FUZZ_SECONDS ?= 60

deps:
	scripts/install-deps

# The benchmarks are built here too, so a change that breaks them shows in the tests' build.
# Line tables only (-g1): the sanitizers' reports keep their files and lines, and the build is
# about a sixth cheaper than with full debug information. The test and benchmark files are
# compiled several to a compiler run, which halves what they cost.
test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
		-DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=ON -DKESTRUNE_UNITY_TESTS=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
	cmake --build build/release -j $(JOBS)
	build/release/bench/kestrune_bench

fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DKESTRUNE_TESTS=OFF -DKESTRUNE_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# Builds the program without sanitizers and starts it in this session.
run: deps
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=OFF -DKESTRUNE_TESTS=OFF
	cmake --build build/run -j $(JOBS) --target kestrune
	build/run/src/app/kestrune

# Builds the program as `make run` does and installs it, with its desktop entry, icons, AppStream
# metadata and D-Bus service, under $(DESTDIR)$(PREFIX).
install: deps
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=OFF -DKESTRUNE_TESTS=OFF
	cmake --build build/run -j $(JOBS) --target kestrune kestrune_icons
	DESTDIR="$(DESTDIR)" cmake --install build/run --prefix "$(PREFIX)"

# Removes every file the last `make install` installed (as build/run/install_manifest.txt lists
# them); the user's history and settings stay.
uninstall:
	test -f build/run/install_manifest.txt
	xargs -r -d '\n' rm -f -- < build/run/install_manifest.txt

# The Debian package, build/package/kestrune_<version>_<architecture>.deb, from a release build.
package: deps
	cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_SANITIZE=OFF -DKESTRUNE_TESTS=OFF
	cmake --build build/package -j $(JOBS) --target kestrune kestrune_icons
	cd build/package && cpack -G DEB

clean:
	rm -rf build
