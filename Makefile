# Thin front end over the CMake presets. `make test` is what CI runs.
JOBS ?= 2

.PHONY: all deps gui-deps build run e2e e2e-asan e2e-asan-run bench bench-slots bench-windows test test-page test-tsan fuzz \
	windows windows-core test-windows installer package test-package test-fresh-root clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

gui-deps:
	bash scripts/install-gui-deps.sh

# The program against the bundled demo site: qovin-local is the same program
# built for https://localhost:$(DEMO_PORT)/ (only its content URL differs).
DEMO_PORT ?= 8443
run: deps gui-deps
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target qovin-local
	bash demo/run.sh build/linux/src/qovin-local $(DEMO_PORT)

# End-to-end checks of the real program under a virtual display, then the
# same program against hostile pages.
e2e: deps gui-deps
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target qovin-local qovin-drag-source
	python3 tests/e2e/e2e.py --binary build/linux/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/hostile.py --binary build/linux/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/recovery.py --binary build/linux/src/qovin-local --port $(DEMO_PORT)

# The same checks against qovin-local built with the linux-asan preset
# (AddressSanitizer + UndefinedBehaviorSanitizer in our code; the engine's
# libraries are the system's). The check runner sees the sanitizer runtime in
# the binary and sets the options it needs (tests/e2e/e2e.py,
# sanitizer_environment); a sanitizer report in the program's output fails
# the check that ran it. e2e-asan-run only runs them on an existing build
# (`make test` runs it on the linux-asan build it has just made).
e2e-asan: deps gui-deps
	cmake --preset linux-asan -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux-asan -j $(JOBS) --target qovin-local qovin-drag-source
	$(MAKE) e2e-asan-run

e2e-asan-run:
	python3 tests/e2e/e2e.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/hostile.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/recovery.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)

# qovin-local against the bare engine (bench/baseline.c) on the same page,
# programs alternating over BENCH_ROUNDS rounds; medians and ratios against
# the goals (see docs/performance.md). Not part of `make test`.
BENCH_ROUNDS ?= 7
bench: deps gui-deps
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target qovin-local bench-baseline bench-json-speed
	build/linux/bench/bench-json-speed
	python3 bench/run.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
		--port $(DEMO_PORT) --rounds $(BENCH_ROUNDS)

# What the page's answer slots on window cost on the engine's cheapest path
# (a web-process extension: no DOM event, no isolated world), against the
# bare echo. Not part of `make test` or `make bench`.
SLOTS_ROUNDS ?= 3
bench-slots: deps gui-deps
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target bench-baseline bench-web-process-extension
	python3 bench/slots.py --baseline build/linux/bench/bench-baseline \
		--extension build/linux/bench/web-process-extension --port $(DEMO_PORT) --rounds $(SLOTS_ROUNDS)

# The size of qovin.exe against its goal (at most 1,500,000 bytes; see
# docs/performance.md, "qovin.exe size"), with what each section of it takes.
QOVIN_EXE_GOAL = 1500000
bench-windows: windows
	@exe=build/windows/src/window/win32/qovin.exe; size=$$(stat -c %s $$exe); \
	if [ $$size -le $(QOVIN_EXE_GOAL) ]; then verdict="met, $$(($(QOVIN_EXE_GOAL) - size)) bytes to spare"; \
	else verdict="NOT met, $$((size - $(QOVIN_EXE_GOAL))) bytes over"; fi; \
	echo "qovin.exe: $$size bytes (goal <= $(QOVIN_EXE_GOAL): $$verdict)"; \
	x86_64-w64-mingw32-size -A $$exe

# Every test layer, each configuration built once; each step bounded in time,
# and one summary line at the end (scripts/test-layers.sh).
test: deps gui-deps
	JOBS=$(JOBS) DEMO_PORT=$(DEMO_PORT) FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) bash scripts/test-layers.sh

# The core's unit tests and the GTK backend's threading pieces under
# ThreadSanitizer. Only what the linux-tsan test preset runs is built.
TSAN_TARGETS = unit_tests gtk_backend_test
test-tsan: deps
	cmake --preset linux-tsan
	cmake --build --preset linux-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --preset linux-tsan -j $(JOBS)

# The fuzz targets (clang + libFuzzer, ASan + UBSan): the seed corpus, then
# FUZZ_SECONDS of new inputs per target; FUZZ_PARALLEL=1 runs them at once.
# `make test` runs each for FUZZ_TEST_SECONDS. See docs/fuzzing.md.
FUZZ_SECONDS ?= 600
FUZZ_TEST_SECONDS ?= 60
FUZZ_PARALLEL ?= 0
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(if $(filter 1,$(FUZZ_PARALLEL)),--parallel)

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

# The Windows setup program, build/windows/qovin-<version>-setup.exe (NSIS).
# `make test-windows` builds and tests it too.
installer: deps
	bash scripts/apt-install-missing.sh nsis
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target installer

# The Debian package of the Linux program, build/linux/qovin_<version>_<arch>.deb.
DEB_FILE = qovin_$(shell sed -nE 's/^project\(.*VERSION ([0-9.]+)\).*/\1/p' CMakeLists.txt)_$(shell dpkg --print-architecture).deb
package: deps
	bash scripts/apt-install-missing.sh dpkg-dev
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS) --target deb

# The package installed into a fresh minimal Debian root (debootstrap, kept
# under build/debian-root), its program shown on the demo site, then removed.
# The installed program is the package built around qovin-local.
test-package: deps gui-deps
	@[ "$$(id -u)" -eq 0 ] || { echo "make test-package needs root (it mounts file systems and uses chroot): run it as root or with sudo" >&2; exit 1; }
	bash scripts/apt-install-missing.sh dpkg-dev desktop-file-utils debootstrap
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target deb deb-local-site
	bash tests/installer/deb_in_fresh_root.sh build/linux/local-site/$(DEB_FILE) build/linux/$(DEB_FILE) $(DEMO_PORT)

# The README's commands (./run.sh, ./test.sh) on a minimal Debian 12 root, as a
# newcomer would type them. Not part of `make test` (./test.sh is all of it).
FRESH_ROOT_COMMANDS ?= ./run.sh ./test.sh
test-fresh-root:
	bash tests/installer/readme_in_fresh_root.sh $(FRESH_ROOT_COMMANDS)

clean:
	rm -rf build
