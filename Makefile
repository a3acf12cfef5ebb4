# The front door: `make run` starts the tutor, `make test` runs every test.
# Both install what the build needs first.

PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build build-asan run test test-default test-asan install clean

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

test: test-default test-asan

test-default: build
	@ctest --preset default

test-asan: build-asan
	@ctest --preset asan

install: setup
	@cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build-install -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install build-install --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-fuzz build-bench
