# Thin front end over the CMake presets. `make test` is what CI runs.
JOBS ?= 2

.PHONY: all deps build test test-unit test-asan test-page windows windows-core test-windows clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

# Every test layer, each configuration built once.
test: deps
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)
	ctest --preset linux -j $(JOBS)
	bash tests/page/run.sh build/linux/tests/qovin-headless
	cmake --preset linux-asan
	cmake --build --preset linux-asan -j $(JOBS)
	ctest --preset linux-asan -j $(JOBS)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The page-side scripts in headless Chromium against the real core
# (tests/page/run.sh installs Chromium and the npm test tools it needs).
test-page: deps
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS) --target qovin-headless
	bash tests/page/run.sh build/linux/tests/qovin-headless

# qovin.exe (build/windows/src/window/win32/qovin.exe), cross-built with mingw-w64.
windows: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# Only the portable core library, cross-built (build/windows-core).
windows-core: deps
	cmake --preset windows-core
	cmake --build --preset windows-core -j $(JOBS)

# qovin.exe and the cross-built Windows tests, run under Wine on a virtual
# display (installs wine and xvfb; see scripts/test-windows.sh).
test-windows: deps
	JOBS=$(JOBS) bash scripts/test-windows.sh

clean:
	rm -rf build
