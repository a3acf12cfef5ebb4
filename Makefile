# The front door: `make run` starts the tutor, `make test` runs every test.
# Both install what the build needs first.

PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build build-asan run test test-format test-default test-asan fuzz test-fuzz memcheck install clean bench \
	deb test-package

all: build

setup:
	@scripts/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

run: build
	@./build/morvane $(ARGS)

# make test tells each stage in a line (each build, the unit tests and the
# terminal suite of each, each fuzz target) and shows the whole log only of a
# stage that fails; the logs are in build*/logs/.
STAGE = scripts/stage.sh
TESTS = scripts/ctest-stage.sh

test: test-format test-default test-asan test-fuzz

# Every source and test file in the form .clang-format gives.
test-format: setup
	@$(STAGE) build/logs/format.log "format" scripts/check-format.sh

test-default: setup
	@$(STAGE) build/logs/build.log "default build" \
		sh -c 'cmake --preset default && cmake --build --preset default -j $(JOBS)'
	@$(TESTS) default build/logs/ctest.log

test-asan: setup
	@$(STAGE) build-asan/logs/build.log "asan build" \
		sh -c 'cmake --preset asan && cmake --build --preset asan -j $(JOBS)'
	@$(TESTS) asan build-asan/logs/ctest.log

# Not part of test: types at the real program in a pseudo-terminal for about
# four minutes, beside the echo floor and gtypist (installed for it), and
# prints what each key costs (figures also in build-bench/bench.json);
# then the statistics, the drill, a key's time to its sound with --speak
# (eSpeak NG into ALSA's file plugin: a median under 100 ms, or it fails),
# and the class server (a private PostgreSQL cluster: the report over a
# million lines, a line's send, forty learners for a minute, typing with and
# without a server; about eight minutes more).
bench:
	@MORVANE_SETUP_EXTRA="libbenchmark-dev gtypist" scripts/setup.sh
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR=ON \
		-DMORVANE_TESTS=OFF -DMORVANE_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@if [ -x build-bench/bench/bench_tests ]; then build-bench/bench/bench_tests --gtest_brief=1; fi
	@build-bench/bench/morvane_bench --program build-bench/morvane --json build-bench/bench.json $(BENCH_ARGS)
	@build-bench/bench/stats_bench $(if $(findstring --strict,$(BENCH_ARGS)),--strict)
	@build-bench/bench/drill_bench $(if $(findstring --strict,$(BENCH_ARGS)),--strict)
	@build-bench/bench/speech_bench --program build-bench/morvane
	@build-bench/bench/server_bench --morvane-bench build-bench/bench/morvane_bench --program build-bench/morvane \
		$(if $(findstring --strict,$(BENCH_ARGS)),--strict)

# Fuzzing: every target side by side for FUZZ_SECONDS (make fuzz) or
# FUZZ_SMOKE_SECONDS (make test-fuzz, part of make test); fails on any find.
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_BUILD = cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j $(JOBS)

fuzz: setup
	@$(FUZZ_BUILD)
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

test-fuzz: setup
	@$(STAGE) build-fuzz/logs/build.log "fuzz build" sh -c '$(FUZZ_BUILD)'
	@fuzz/run.sh build-fuzz $(FUZZ_SMOKE_SECONDS)

# The unit tests of the default build under valgrind; any error or leak fails.
memcheck: build
	@MORVANE_SETUP_EXTRA=valgrind scripts/setup.sh
	@for t in build/tests/*_tests; do \
	  echo "memcheck $$t"; \
	  valgrind -q --error-exitcode=1 --leak-check=full --suppressions=tests/valgrind.supp \
	    $$t --gtest_brief=1 >build/$$(basename $$t).memcheck.log 2>&1 \
	    || { tail -40 build/$$(basename $$t).memcheck.log; exit 1; }; \
	done

install: setup
	@cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build-install -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install build-install --prefix $(PREFIX)

# The Debian package, morvane_<version>_<arch>.deb here at the top: a Release
# build for /usr in build-deb/ with Debian's hardening flags, made by CPack
# (cmake/package.cmake); the Depends field comes from dpkg-shlibdeps. Its
# files bear the time of the newest changelog entry, so that two builds of
# one source in one place give the same package.
DEB_TOOLS = dpkg-dev file
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

deb:
	@MORVANE_SETUP_EXTRA="$(DEB_TOOLS)" scripts/setup.sh
	@rm -f morvane_*.deb build-deb/morvane_*.deb
	@cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_DEB=ON \
		-DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" >/dev/null
	@cmake --build build-deb -j $(JOBS)
	@export SOURCE_DATE_EPOCH=$${SOURCE_DATE_EPOCH:-$$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)}; \
		cd build-deb && cpack -G DEB >/dev/null
	@mv build-deb/morvane_*.deb .
	@ls morvane_*.deb

# Checks the package: its files and fields, lintian, and the program
# unpacked from it run on its own data (tests/package/check.sh).
test-package: deb
	@MORVANE_SETUP_EXTRA="$(DEB_TOOLS) lintian desktop-file-utils" scripts/setup.sh
	@tests/package/check.sh morvane_*.deb

clean:
	rm -rf build build-asan build-fuzz build-bench build-install build-deb
	rm -f morvane_*.deb
