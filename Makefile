# The two everyday commands: `make run` and `make test`. Both install what is
# missing first (scripts/setup.sh), then build with CMake in build/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/picture-puzzle

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Speed and memory beside their floors, in a Release build of its own; the
# start-up harness runs the game under a private Xvfb server. The drag step
# and the clock tick are also counted in instructions under callgrind, figures
# that do not move with the machine's load; `bench-exact` runs only those.
# bench/wakeups.sh counts the game's wake-ups in real windows (Xvfb and
# Openbox) beside a bare one: shown, minimised and after a win.
BENCH_BUILD ?= build-bench
BENCH_PACKAGES = xvfb libbenchmark-dev libx11-dev libxdamage-dev libxext-dev valgrind openbox xdotool imagemagick
bench-build:
	@scripts/setup.sh $(BENCH_PACKAGES)
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPUZZLE_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)

bench: bench-build
	$(BENCH_BUILD)/bin/puzzle_bench
	$(BENCH_BUILD)/bin/puzzle_bench --exact
	$(BENCH_BUILD)/bin/startup_harness $(BENCH_BUILD)/bin/picture-puzzle \
		$(BENCH_BUILD)/bin/bare-window $(BENCH_BUILD)/bin/minimal-window
	$(BENCH_BUILD)/bin/startup_harness --exact $(BENCH_BUILD)/bin/picture-puzzle \
		$(BENCH_BUILD)/bin/minimal-window
	bench/wakeups.sh $(BENCH_BUILD)/bin/picture-puzzle $(BENCH_BUILD)/bin/bare-window

bench-exact: bench-build
	$(BENCH_BUILD)/bin/puzzle_bench --exact
	$(BENCH_BUILD)/bin/startup_harness --exact $(BENCH_BUILD)/bin/picture-puzzle \
		$(BENCH_BUILD)/bin/minimal-window

.PHONY: bench-build bench-exact pristine-install

# Install into PREFIX (the program, its pictures and libtoolkit.so in
# lib/picture-puzzle/, a link in games/, the desktop entry, metainfo, icons,
# manual page, copyright and changelog in share/).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in $(BUILD)/, and what lintian finds in it: any error
# or warning fails the command. Every file in it is dated by the changelog's
# top entry, so packing the same build again gives the same bytes.
package: build
	@scripts/setup.sh lintian
	rm -f $(BUILD)/picture-puzzle_*.deb
	cd $(BUILD) && SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(CURDIR)/cmake/debian/changelog -STimestamp) cpack -G DEB
	lintian --fail-on error,warning --display-info $(BUILD)/picture-puzzle_*.deb

# Every test again with AddressSanitizer, LeakSanitizer and UBSan in a build of
# its own; tests/lsan.supp says which leaks are Qt's or the system's and why.
# WERROR=ON (as CI runs it) turns every compiler warning into an error.
SANITIZE_BUILD ?= build-asan
WERROR ?= OFF
sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUZZLE_SANITIZE=ON \
		-DPUZZLE_WERROR=$(WERROR) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The package installed by apt into a pristine root of this machine's Debian
# release, or with DEBIAN=<release> built, checked by lintian and installed
# there, each in a root of that release (as root; roots kept in /var/tmp).
HOST_DEBIAN := $(shell . /etc/os-release 2>/dev/null && echo $$VERSION_CODENAME)
pristine-install:
	@scripts/setup.sh mmdebstrap
ifeq ($(filter-out $(HOST_DEBIAN),$(DEBIAN)),)
	$(MAKE) package
	bash tests/e2e/pristine_install.sh $(BUILD)/picture-puzzle_*.deb $(HOST_DEBIAN)
else
	rm -rf $(BUILD)/$(DEBIAN)
	OUT=$(CURDIR)/$(BUILD)/$(DEBIAN) scripts/test-in.sh $(DEBIAN) package
	bash tests/e2e/pristine_install.sh $(BUILD)/$(DEBIAN)/picture-puzzle_*.deb $(DEBIAN)
endif

# Redraws docs/screenshot.png with the end-to-end test's machinery.
screenshot: build
	bash tests/e2e/run.sh $(BUILD) $(BUILD)/bin/e2e_probe docs/screenshot.png

.PHONY: install package sanitize screenshot

# Whole 3 x 3 games played by ear through Orca's own keys, by hand and not in
# `make test` (minutes a game; Orca replaces any other Orca of this user):
# `make orca-play MODE=free GAMES=2`. HACKING says what it shows.
orca-play: build
	@scripts/setup.sh orca
	@rm -rf $(BUILD)/orca-play
	dbus-run-session -- tests/e2e/orca/session.sh $(BUILD)/orca-play $(CURDIR)/$(BUILD)/bin/picture-puzzle \
		/usr/bin/python3 tests/e2e/orca/play_by_ear.py $(or $(MODE),slide) $(or $(GAMES),1)

.PHONY: orca-play

# `make test` as a newcomer runs it on another Debian release, in a pristine
# minbase root of it (made once with mmdebstrap and kept in /var/tmp; as
# root): `make test-in DEBIAN=trixie` (the default; forky is testing). It
# tests HEAD, not uncommitted changes.
test-in:
	@scripts/setup.sh mmdebstrap
	scripts/test-in.sh $(or $(DEBIAN),trixie) test

.PHONY: test-in

# The bitmap decoder under libFuzzer (clang, AddressSanitizer, UBSan): the
# bmp_fuzzer target of a clang build of its own, seeded with the BMP suite,
# the built-in pictures and the saved findings of fuzz/regressions/:
# `make fuzz FUZZ_SECONDS=1800`. What it finds lands in build-fuzz/findings/;
# a finding worth keeping goes into fuzz/regressions/, which CTest replays.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/setup.sh clang libclang-rt-dev
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) --target bmp_fuzzer -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/findings
	@cp -n assets/*.bmp fuzz/regressions/* $(FUZZ_BUILD)/corpus/ 2>/dev/null || true
	@if [ -d ../shared/bmpsuite ]; then for f in ../shared/bmpsuite/*/*.bmp; do \
		cp -n "$$f" "$(FUZZ_BUILD)/corpus/$$(basename $$(dirname $$f))-$$(basename $$f)"; done; fi
	$(FUZZ_BUILD)/bin/bmp_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=262144 -timeout=10 \
		-rss_limit_mb=4096 -malloc_limit_mb=1024 -artifact_prefix=$(FUZZ_BUILD)/findings/ \
		-print_final_stats=1 $(FUZZ_BUILD)/corpus

.PHONY: fuzz

# The house style (.clang-format): `make format` rewrites, `make format-check`
# lists what is off and fails.
format:
	@scripts/setup.sh clang-format
	@scripts/check-format.sh --fix
format-check:
	@scripts/setup.sh clang-format
	@scripts/check-format.sh

.PHONY: format format-check

clean:
	rm -rf $(BUILD)
