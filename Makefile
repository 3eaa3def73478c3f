# Thin wrapper over CMake. Build folders are reused between runs.
.PHONY: deps test test-files-alone bench bench-outside fuzz build run install uninstall package clean

JOBS ?= $(shell nproc)
# Where `make install` puts the program; DESTDIR, when set, is put before it.
PREFIX ?= /usr/local
# How long `make fuzz` runs each target.
FUZZ_SECONDS ?= 60

deps:
	scripts/install-deps

# Three builds, each checking what the others cannot:
# - build/test, every test and the benchmarks' build, at -O0 with AddressSanitizer and
#   UndefinedBehaviorSanitizer: memory faults and undefined behaviour where they happen.
# - build/package, the core and application suites built as the package is (PACKAGE_CONFIGURATION):
#   what the optimiser changes. `make package` then packs this build's program, compiling nothing.
# - build/threads, the suites that start threads (cmake/ThreadedTests.cmake) with ThreadSanitizer:
#   data races and lock-order inversions (tests/support/tsan.supp names what is left out and why).
# In build/test, line tables only (-g1): the sanitizers' reports keep their files and lines, and the
# build is about a sixth cheaper than with full debug information. The test and benchmark files are
# compiled several to a compiler run, which halves what they cost.
TEST_CONFIGURATION = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	-DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=ON -DKESTRUNE_UNITY_TESTS=ON
# Optimised as ThreadSanitizer advises (-O1), with line tables for its reports.
THREADS_CONFIGURATION = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	-DKESTRUNE_THREAD_SANITIZE=ON -DKESTRUNE_UNITY_TESTS=ON
SUITES = kestrune_core_tests kestrune_app_tests
test: deps
	cmake -S . -B build/test $(TEST_CONFIGURATION)
	cmake --build build/test -j $(JOBS)
	scripts/in-test-space build/test ctest --test-dir build/test --output-on-failure -j $(JOBS)
	cmake -S . -B build/package $(PACKAGE_CONFIGURATION)
	cmake --build build/package -j $(JOBS) --target $(SUITES) kestrune_installed_files
	scripts/in-test-space build/package ctest --test-dir build/package --output-on-failure -j $(JOBS) \
		-L '^kestrune_(core|app)_tests$$'
	cmake -S . -B build/threads $(THREADS_CONFIGURATION)
	cmake --build build/threads -j $(JOBS) --target $(SUITES)
	scripts/in-test-space build/threads ctest --test-dir build/threads --output-on-failure -j $(JOBS) -L '^threads$$'

# Compiles test and benchmark files one at a time, which `make test` never does: in a batch a file
# that misses an include builds on its neighbours' until they change. TEST_FILES: the files, by
# default those changed since the merge base with main (scripts/changed-test-files); ALL for
# every one. In build/test, with the tests' flags, without linking.
TEST_FILES ?= $(shell scripts/changed-test-files)
test-files-alone: deps
	cmake -S . -B build/test $(TEST_CONFIGURATION) -DKESTRUNE_TEST_FILES_ALONE="$(TEST_FILES)"
	cmake --build build/test -j $(JOBS) --target kestrune_test_files_alone

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
	cmake --build build/release -j $(JOBS)
	build/release/bench/kestrune_bench

# The whole program measured from outside (bench/README.md "From outside"); RUNS fresh runs.
RUNS ?= 5
bench-outside: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
	cmake --build build/release -j $(JOBS) --target kestrune kestrune_bench
	bench/outside/measure-program --runs $(RUNS) build/release

fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DKESTRUNE_TESTS=OFF -DKESTRUNE_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# Builds the program without sanitizers, with everything `make install` installs, in build/run.
build: deps
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=OFF -DKESTRUNE_TESTS=OFF
	cmake --build build/run -j $(JOBS) --target kestrune_installed_files

# Builds the program as `make build` does and starts it in this session.
run: build
	build/run/src/app/kestrune

# Installs what `make build` made in build/run, with the desktop entry, icons, AppStream metadata,
# D-Bus service and manual page, under $(DESTDIR)$(PREFIX). It builds nothing, and refuses a
# build folder without everything to install: `make build` as yourself first, so that
# `sudo make install` leaves no file of root's in your build.
install:
	DESTDIR="$(DESTDIR)" scripts/install-program install build/run "$(PREFIX)"

# Removes every file the last `make install` installed, under the same $(DESTDIR), and the folders
# it made that are left empty (build/run/install_manifest.txt and install_folders.txt list them);
# the user's history and settings stay.
uninstall:
	DESTDIR="$(DESTDIR)" scripts/install-program uninstall build/run

# The Debian package, build/package/kestrune_<version>_<architecture>.deb, from a release build
# with Debian's build flags: fortified functions, the stack protector, relocations made read-only
# and bound at start. Without -g: the package is stripped. The tests are configured too, so that
# `make test` builds its optimised suites here with the same flags and objects; they are not built
# for the package. The prefix is the package's, /usr, since the program names its installed
# catalogues and README by it. PACKAGE_FOLDER: another build folder of the same configuration.
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
PACKAGE_CONFIGURATION = -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_SANITIZE=OFF -DKESTRUNE_UNITY_TESTS=ON \
	-DKESTRUNE_README_BESIDE_SOURCES=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	-DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS | sed 's/\(^\| \)-g\( \|$$\)/ /')" \
	-DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)"
PACKAGE_FOLDER ?= build/package
package: deps
	cmake -S . -B $(PACKAGE_FOLDER) $(PACKAGE_CONFIGURATION)
	cmake --build $(PACKAGE_FOLDER) -j $(JOBS) --target kestrune_installed_files
	cd $(PACKAGE_FOLDER) && cpack -G DEB

clean:
	rm -rf build
