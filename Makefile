# Thin front end over the CMake presets. `make test` is what CI runs.
# `make help` lists the targets and settings below from their `## ` notes
# (tools/make_help.py; ctest's make_help check fails on a rule or a `?=`
# setting without one), so write the note when you add either.
## parallel compile jobs (this machine's cores at most)
JOBS ?= 2

# cmake --build runs make again inside this one; neither names the directory
# it enters (the build's own lines say what it does).
MAKEFLAGS += --no-print-directory

.PHONY: all help deps gui-deps build run e2e e2e-asan e2e-asan-run bench bench-change bench-probes bench-slots bench-windows test test-page test-tsan fuzz \
	windows windows-core test-windows installer package lintian test-package test-fresh-root mutations clean

all: build ## the same as build

help: ## this list: every target and the settings people pass
	@python3 tools/make_help.py Makefile

deps: ## install the Debian packages building needs (scripts/install-deps.sh)
	@bash scripts/install-deps.sh

build: deps ## the linux preset: core, both programs, the tests' programs (build/linux)
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

gui-deps: ## install the display tools the program's runs need (Xvfb, openbox, ...)
	@bash scripts/install-gui-deps.sh

# The program against the bundled demo site: qovin-local is the same program
# built for https://localhost:$(DEMO_PORT)/ (only its content URL differs).
## port of the local demo and test site (run, e2e, bench, test-package)
DEMO_PORT ?= 8443
# It prints what a user wants to see: what is built and how long a first
# build takes, one progress line while it builds (its whole output goes to
# build/run-build.log; its end and the log's path are shown when it fails;
# scripts/build_progress.py), then demo/run.sh's lines (the site, the page's
# report, the screenshot's path).
RUN_BUILD_LOG = build/run-build.log
# Measured: a first build of qovin-local on the 2-core development machine.
FIRST_BUILD_TIME = 6 to 15 minutes on 2 cores, depending on the load
RUN_BUILD_KIND = $(if $(wildcard build/linux/src/qovin-local),only what changed,a first build: $(FIRST_BUILD_TIME))
run: deps gui-deps ## the Linux program on the bundled demo site (what ./run.sh does)
	@mkdir -p build && : > $(RUN_BUILD_LOG)
	@echo "Building qovin-local for https://localhost:$(DEMO_PORT)/ ($(RUN_BUILD_KIND)); whole output: $(RUN_BUILD_LOG)"
	@python3 scripts/build_progress.py --log $(RUN_BUILD_LOG) --name "make run" -- sh -c \
	  'cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT) && cmake --build --preset linux -j $(JOBS) --target qovin-local'
	@bash demo/run.sh build/linux/src/qovin-local $(DEMO_PORT)

# End-to-end checks of the real program under a virtual display, then the
# same program against hostile pages.
e2e: deps gui-deps ## the real Linux program's checks under Xvfb: e2e.py, hostile.py, recovery.py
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
e2e-asan: deps gui-deps ## the same checks on the linux-asan build of qovin-local
	cmake --preset linux-asan -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux-asan -j $(JOBS) --target qovin-local qovin-drag-source
	$(MAKE) e2e-asan-run

e2e-asan-run: ## the e2e-asan checks on an existing linux-asan build, without building
	python3 tests/e2e/e2e.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/hostile.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)
	python3 tests/e2e/recovery.py --binary build/linux-asan/src/qovin-local --port $(DEMO_PORT)

# qovin-local against the bare engine (bench/baseline.c) on the same page, in
# paired rounds (A-B, B-A, ...) after BENCH_WARMUP thrown-away rounds; rounds
# on a busy machine are discarded; each goal gets the median of the rounds'
# own ratios with a bootstrap 95 % interval and "met" only when the interval
# is under it (bench/run.py, docs/performance.md). Not part of `make test`.
## paired rounds of make bench after the warm-up (each program once a round)
BENCH_ROUNDS ?= 15
## rounds make bench runs first and throws away
BENCH_WARMUP ?= 2
## make bench discards a round whose 1-minute load average exceeds this
BENCH_MAX_LOAD ?= 4.0
## make bench discards a round whose steal time exceeds this share (%)
BENCH_MAX_STEAL ?= 5
## paired rounds of make bench's idle phase (each BENCH_IDLE_SECONDS long)
BENCH_IDLE_ROUNDS ?= 5
## seconds each program stays loaded and quiet in make bench's idle phase
BENCH_IDLE_SECONDS ?= 60
## 5-byte round trips per channel in each make bench run
BENCH_SMALL ?= 10000
# qovin-bench is qovin-local with the bench's reply handler in the page's
# world (bench/qovin_bench_channel.c), so that F takes turns with greet in
# greet's own page.
bench: deps gui-deps ## whole-program figures against the bare engine, each goal with its interval
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target qovin-bench bench-baseline bench-json-speed
	python3 bench/stats_test.py
	build/linux/bench/bench-json-speed
	python3 bench/run.py --qovin build/linux/bench/qovin-bench --qovin-reply \
		--baseline build/linux/bench/bench-baseline --port $(DEMO_PORT) --small $(BENCH_SMALL) \
		--rounds $(BENCH_ROUNDS) --warmup $(BENCH_WARMUP) --max-load $(BENCH_MAX_LOAD) \
		--max-steal $(BENCH_MAX_STEAL) --idle-rounds $(BENCH_IDLE_ROUNDS) --idle-seconds $(BENCH_IDLE_SECONDS) \
		--json build/bench-last-run.json

# What one change did to greet's round trips (scripts/bench-change.sh).
# Not part of `make test`.
## make bench-change: the commit before the change, or a patch that takes it back
BEFORE ?=
bench-change: deps gui-deps ## greet's round trips before and after one change (BEFORE=commit or patch)
	@test -n "$(BEFORE)" || { echo "make bench-change BEFORE=<commit or patch that takes the change back>" >&2; exit 2; }
	DEMO_PORT=$(DEMO_PORT) JOBS=$(JOBS) scripts/bench-change.sh $(BEFORE) --rounds $(BENCH_ROUNDS) \
		--warmup $(BENCH_WARMUP) --max-load $(BENCH_MAX_LOAD) --max-steal $(BENCH_MAX_STEAL) --small 1000

# Probes of the answer slots on window: window's own property count, global
# reads before and after a pass of calls, the slots with window padded with
# extra properties, and the engine's GC log (bench/probe_window.py). Not part
# of `make test` or `make bench`.
## runs of each program and pad in make bench-probes
PROBE_RUNS ?= 3
bench-probes: deps gui-deps ## why the answer slots on window cost what they do, where the host's memory goes (docs/performance-history.md)
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target qovin-local bench-baseline
	python3 bench/probe_window.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
		--port $(DEMO_PORT) --runs $(PROBE_RUNS) --gc-log
	python3 bench/probe_memory.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
		--port $(DEMO_PORT) --runs $(PROBE_RUNS) --after-calls
	python3 bench/probe_memory.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
		--port $(DEMO_PORT) --runs $(PROBE_RUNS) --burst 10000

# What the page's answer slots on window cost on the engine's cheapest path
# (a web-process extension: no DOM event, no isolated world), against the
# bare echo. Not part of `make test` or `make bench`.
## rounds of make bench-slots
SLOTS_ROUNDS ?= 3
bench-slots: deps gui-deps ## the answer slots' cost on the engine's cheapest path
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT)
	cmake --build --preset linux -j $(JOBS) --target bench-baseline bench-web-process-extension
	python3 bench/slots.py --baseline build/linux/bench/bench-baseline \
		--extension build/linux/bench/web-process-extension --port $(DEMO_PORT) --rounds $(SLOTS_ROUNDS)

# The size of qovin.exe against its goal (at most 1,500,000 bytes,
# docs/performance.md; how it was met: docs/performance-history.md,
# "qovin.exe size"), with what each section of it takes.
QOVIN_EXE_GOAL = 1500000
bench-windows: windows ## qovin.exe's size against its goal, by section
	@exe=build/windows/src/window/win32/qovin.exe; size=$$(stat -c %s $$exe); \
	if [ $$size -le $(QOVIN_EXE_GOAL) ]; then verdict="met, $$(($(QOVIN_EXE_GOAL) - size)) bytes to spare"; \
	else verdict="NOT met, $$((size - $(QOVIN_EXE_GOAL))) bytes over"; fi; \
	echo "qovin.exe: $$size bytes (goal <= $(QOVIN_EXE_GOAL): $$verdict)"; \
	x86_64-w64-mingw32-size -A $$exe

# Every test layer, each configuration built once; each step bounded in time,
# and one summary line at the end (scripts/test-layers.sh).
test: deps gui-deps ## every test layer (what ./test.sh and CI run; long), one summary line at the end
	JOBS=$(JOBS) DEMO_PORT=$(DEMO_PORT) FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) bash scripts/test-layers.sh

# The core's unit tests and the GTK backend's threading pieces under
# ThreadSanitizer. Only what the linux-tsan test preset runs is built.
TSAN_TARGETS = unit_tests gtk_backend_test
test-tsan: deps ## unit tests and the GTK backend's threading tests under ThreadSanitizer
	cmake --preset linux-tsan
	cmake --build --preset linux-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --preset linux-tsan -j $(JOBS)

# The fuzz targets (clang + libFuzzer, ASan + UBSan): the seed corpus, then
# FUZZ_SECONDS of new inputs per target; FUZZ_PARALLEL=1 runs them at once.
# `make test` runs each for FUZZ_TEST_SECONDS. See docs/fuzzing.md.
## seconds of new inputs per fuzz target in make fuzz
FUZZ_SECONDS ?= 600
## the same in make test
FUZZ_TEST_SECONDS ?= 20
## 1: make fuzz runs the targets at once
FUZZ_PARALLEL ?= 0
fuzz: deps ## the libFuzzer targets: seed corpora, then FUZZ_SECONDS each (docs/fuzzing.md)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(if $(filter 1,$(FUZZ_PARALLEL)),--parallel)

# The page-side scripts in headless Chromium against the real core
# (tests/page/run.sh installs Chromium and the npm test tools it needs).
test-page: deps ## the page-side scripts in headless Chromium against the real core
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS) --target qovin-headless
	bash tests/page/run.sh build/linux/tests/qovin-headless

# qovin.exe (build/windows/src/window/win32/qovin.exe), cross-built with mingw-w64.
windows: deps ## qovin.exe, cross-built with mingw-w64 (build/windows)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# Only the portable core library, cross-built (build/windows-core).
windows-core: deps ## only the portable core, cross-built (build/windows-core)
	cmake --preset windows-core
	cmake --build --preset windows-core -j $(JOBS)

# qovin.exe and the cross-built Windows tests, run under Wine on a virtual
# display (installs wine and xvfb; see scripts/test-windows.sh).
test-windows: deps ## qovin.exe, the Win32 layer's tests and the setup program under Wine
	JOBS=$(JOBS) bash scripts/test-windows.sh

# The Windows setup program, build/windows/qovin-<version>-setup.exe (NSIS).
# `make test-windows` builds and tests it too. With SIGN_CERT and SIGN_KEY,
# qovin.exe, the setup's checker, the uninstaller and the setup program are
# Authenticode-signed (packaging/windows/sign.sh); without, it says in one
# line that they are not. Each run sets all three again (an empty one
# clears what an earlier run set).
## make installer signs with this certificate (PEM: certificate, then intermediates)
SIGN_CERT ?=
## the certificate's private key (PEM, unencrypted)
SIGN_KEY ?=
## RFC 3161 time-stamp server for make installer's signatures (empty: none)
SIGN_TIMESTAMP_URL ?=
installer: deps ## the Windows setup program, build/windows/qovin-<version>-setup.exe (signed with SIGN_CERT)
	bash scripts/apt-install-missing.sh nsis $(if $(SIGN_CERT),osslsigncode)
	cmake --preset windows "-DQOVIN_SIGN_CERT=$(abspath $(SIGN_CERT))" "-DQOVIN_SIGN_KEY=$(abspath $(SIGN_KEY))" \
	  "-DQOVIN_SIGN_TIMESTAMP_URL=$(SIGN_TIMESTAMP_URL)"
	cmake --build --preset windows -j $(JOBS) --target installer

# The Debian package of the Linux program, build/linux/qovin_<version>_<arch>.deb.
DEB_FILE = qovin_$(shell sed -nE 's/^project\(.*VERSION ([0-9.]+)\).*/\1/p' CMakeLists.txt)_$(shell dpkg --print-architecture).deb
# The maintainer is a cache variable of the linux preset; DEB_MAINTAINER
# sets it (and it stays set for later builds of that preset).
## the package's Maintainer, "Name <address>" (unset: the default in packaging/linux/CMakeLists.txt)
DEB_MAINTAINER ?=
DEB_MAINTAINER_SETTING = $(if $(DEB_MAINTAINER),"-DQOVIN_DEB_MAINTAINER=$(DEB_MAINTAINER)")
package: deps ## the Debian package, build/linux/qovin_<version>_<arch>.deb
	bash scripts/apt-install-missing.sh dpkg-dev
	cmake --preset linux $(DEB_MAINTAINER_SETTING)
	cmake --build --preset linux -j $(JOBS) --target deb

# lintian on the package as built (no error; each warning explained in
# packaging/linux/build-deb.sh, or the check fails), then its desktop entry
# (desktop-file-validate) and AppStream metainfo (appstreamcli validate).
lintian: package ## lintian, desktop-file-validate and appstreamcli on the package: nothing they say left unexplained
	bash scripts/apt-install-missing.sh lintian desktop-file-utils appstream
	bash tests/installer/lintian_check.sh build/linux/$(DEB_FILE)
	bash tests/installer/package_metadata_check.sh build/linux/$(DEB_FILE)

# lintian and the metadata checks, then the package installed into a fresh
# minimal Debian root (debootstrap, kept under build/debian-root), its program
# shown on the demo site, then removed. The installed program is the package
# built around qovin-local. Needs root (mounts and chroot).
test-package: deps gui-deps ## lintian and the metadata checks, then the package installed, run and purged in a fresh Debian root (as root)
	@[ "$$(id -u)" -eq 0 ] || { echo "make test-package needs root (it mounts file systems and uses chroot): run it as root or with sudo" >&2; exit 1; }
	bash scripts/apt-install-missing.sh dpkg-dev desktop-file-utils appstream debootstrap lintian
	cmake --preset linux -DQOVIN_LOCAL_PORT=$(DEMO_PORT) $(DEB_MAINTAINER_SETTING)
	cmake --build --preset linux -j $(JOBS) --target deb deb-local-site
	bash tests/installer/lintian_check.sh build/linux/$(DEB_FILE)
	bash tests/installer/package_metadata_check.sh build/linux/$(DEB_FILE)
	bash tests/installer/deb_in_fresh_root.sh build/linux/local-site/$(DEB_FILE) build/linux/$(DEB_FILE) $(DEMO_PORT)

# The README's commands (./run.sh, ./test.sh) on a minimal Debian 12 root, as a
# newcomer would type them. Not part of `make test` (./test.sh is all of it).
## which of the README's commands test-fresh-root runs
FRESH_ROOT_COMMANDS ?= ./run.sh ./test.sh
test-fresh-root: ## the README's two commands, each in a fresh Debian 12 root
	bash tests/installer/readme_in_fresh_root.sh $(FRESH_ROOT_COMMANDS)

# Each patch under tests/mutations/ removes one guard; its named check must
# fail on a scratch copy with the patch applied (scripts/mutations.sh). Long
# (the scratch copy builds what each patch touches); not part of `make test`.
## run only the mutation patches whose name contains this text
MUTATIONS ?=
mutations: deps gui-deps ## every guard's removal caught by its check: caught or SURVIVED per patch, then a count
	bash scripts/apt-install-missing.sh rsync patch
	MUTATIONS="$(MUTATIONS)" bash scripts/mutations.sh

clean: ## remove build/ (every preset's build, the demo's data, the Debian root)
	rm -rf build
