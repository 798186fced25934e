# Thin front end over the CMake presets. `make test` is what CI runs.
JOBS ?= 2

.PHONY: all deps build test test-unit test-asan windows-core clean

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
	cmake --preset linux-asan
	cmake --build --preset linux-asan -j $(JOBS)
	ctest --preset linux-asan -j $(JOBS)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

clean:
	rm -rf build
