# Two entry points: `make run` and `make test`. Both first make sure the Debian packages the
# build needs are present (installing the missing ones with apt-get), then configure and build
# into build/. Every build is one of CMakePresets.json's presets (cmake --list-presets); the
# folders below are theirs.
BUILD      := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan
FUZZ_BUILD := build-fuzz
DEBUG_BUILD := build-debug
JOBS       ?= 2
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_PACKAGES := clang libclang-rt-dev
WINDOWS_BUILD := build-windows
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest xvfb xauth nsis \
                    librsvg2-bin imagemagick
BENCH_PACKAGES := hyperfine time
# What building and checking the Debian package needs.
PACKAGE_PACKAGES := dpkg-dev lintian appstream desktop-file-utils
PACKAGES   := g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev \
              qt6-base-dev qt6-base-private-dev qt6-qpa-plugins librsvg2-bin libxxhash-dev libxcb1-dev pkgconf x11-common
# What only the tests need: a locale, a real X server with a window manager and input tools
# for the real-window suite with what a screen reader uses (the AT-SPI bus, pyatspi, a D-Bus
# session), time(1) to measure the converter's peak memory, script(1) for a terminal, and
# clang with its runtimes for the fuzz smoke run and the ThreadSanitizer build.
TEST_PACKAGES := locales xvfb xauth xdotool openbox x11-utils imagemagick time bsdutils \
                 at-spi2-core python3-pyatspi python3-gi dbus-daemon clang-format clang-tidy $(FUZZ_PACKAGES) \
                 $(PACKAGE_PACKAGES)
# Compiler warnings stop the build where they guard the code: in CI (CI set) and when a
# developer asks (WARNINGS_AS_ERRORS=ON, or cmake --preset directly: every preset sets it). The
# build a user's make run and make test make shows them and goes on, whatever compiler their
# Debian has.
WARNINGS_AS_ERRORS ?= $(if $(CI),ON,OFF)
PRESET_OPTIONS := -DQUORVEL_WERROR=$(WARNINGS_AS_ERRORS)
# A decimal-comma locale, so a test can prove numbers are written without regard to the locale.
TEST_LOCALE := de_DE.UTF-8

.PHONY: setup setup-test configure build programs run test check format format-check lint build-windows \
        test-windows package \
        package-windows release bench fuzz fuzz-run clean
# The one version, as CMakeLists.txt's project() names it.
VERSION := $(shell grep -m1 -o 'Quorvel VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

# Installs the missing packages (of PACKAGES and EXTRA_PACKAGES); needs root or sudo only when
# something is missing.
setup:
	@missing=""; \
	for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  $$sudo apt-get update && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y --no-install-recommends $$missing || exit 1; \
	fi

setup-test:
	@$(MAKE) --no-print-directory setup EXTRA_PACKAGES="$(TEST_PACKAGES)"
	@sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$$'; then \
	  echo "Generating the $(TEST_LOCALE) locale"; \
	  $$sudo localedef -i de_DE -f UTF-8 $(TEST_LOCALE) || exit 1; \
	fi

configure: setup
	@cmake --preset release $(PRESET_OPTIONS) >/dev/null

build: configure
	@cmake --build --preset release -j$(JOBS)

# The programs only (the tests and benchmarks are built by make test, make check and make
# bench), then the window: on LOG when given (make run LOG=path), else with its file dialog in
# examples/, where the sample log is one Enter away.
programs: configure
	@cmake --build --preset release -j$(JOBS) --target quorvel quorvel-convert

run: programs
ifeq ($(LOG),)
	cd examples && ../$(BUILD)/quorvel
else
	./$(BUILD)/quorvel "$(LOG)"
endif

# The whole suite twice: as built, and built with AddressSanitizer and UBSan; the core's tests
# and the converter's threads with ThreadSanitizer (clang, with its thread-safety analysis);
# then each fuzz target for a short while, so that none of them rots.
test: setup-test format-check build lint
	@cmake --preset asan-ubsan $(PRESET_OPTIONS) >/dev/null
	@cmake --build --preset asan-ubsan -j$(JOBS)
	@cmake --preset tsan $(PRESET_OPTIONS) >/dev/null
	@cmake --build --preset tsan -j$(JOBS)
	ctest --preset release -j$(JOBS)
	ctest --preset asan-ubsan -j$(JOBS)
	ctest --preset tsan -j$(JOBS)
	@$(MAKE) --no-print-directory package
	@$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

# The layout of every C++ file, as .clang-format says (made for clang-format $(FORMAT_VERSION),
# whose layout other versions do not reproduce line for line: the check runs with that version
# only and says so elsewhere).
FORMAT_VERSION := 14
SOURCES = $(shell find app core platform ui bench fuzz tests -name '*.cpp' -o -name '*.h')
format:
	clang-format -i $(SOURCES)
format-check:
	@version=$$(clang-format --version 2>/dev/null | grep -o 'version [0-9]*' | cut -d' ' -f2); \
	if [ "$$version" != "$(FORMAT_VERSION)" ]; then \
	  echo "format check skipped: clang-format $${version:-missing} here, the layout is made for $(FORMAT_VERSION)"; \
	else \
	  clang-format --dry-run --Werror $(SOURCES) && echo "format check: every file as .clang-format says"; \
	fi

# The checks of .clang-tidy over every file the Release build compiles (its
# compile_commands.json), two at a time; any finding fails. Chosen for clang-tidy
# $(LINT_VERSION): elsewhere the check says it was skipped.
LINT_VERSION := 14
lint: configure
	@version=$$(clang-tidy --version 2>/dev/null | grep -o 'version [0-9]*' | cut -d' ' -f2); \
	if [ "$$version" != "$(LINT_VERSION)" ]; then \
	  echo "lint skipped: clang-tidy $${version:-missing} here, the checks are chosen for $(LINT_VERSION)"; \
	else \
	  grep -o '"file": "[^"]*"' $(BUILD)/compile_commands.json | cut -d'"' -f4 | \
	    grep -v "/$(BUILD)/" | sort -u | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet \
	    2>/dev/null && echo "lint: no finding"; \
	fi

# The inner loop: the Release build and its unit tests only (no sanitizers, no fuzzing, no
# packaging, neither the real window nor the allocation sweep, labelled "slow").
check: setup-test build
	ctest --preset check -j$(JOBS)

# The Debian package build/quorvel_<version>_<arch>.deb (dpkg-shlibdeps finds its dependencies),
# checked by lintian, appstreamcli and desktop-file-validate.
package: build
	@$(MAKE) --no-print-directory setup EXTRA_PACKAGES="$(PACKAGE_PACKAGES)"
	cd $(BUILD) && cpack
	bash packaging/check_package.sh $(BUILD)/quorvel_$(VERSION)_amd64.deb

# The core, the Win32 window program quorvel.exe and quorvel-convert cross-compiled for
# Windows with mingw-w64; the tests run in Wine, the window's on an Xvfb display.
# The windows preset gives Wine a prefix of the build's own (build-windows/wine), so no earlier
# Wine set-up on the machine plays a part, and a UTF-8 locale, without which Wine cannot map
# non-ASCII file names to the file system. The Wine fonts go into the prefix's font folder
# (this Wine does not find them by itself).
test-windows: build-windows
	@fonts=$(WINDOWS_BUILD)/wine/drive_c/windows/Fonts; \
	if [ -d "$$fonts" ]; then cp /usr/share/wine/fonts/*.ttf "$$fonts/"; fi  # Tahoma, Marlett
	xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows -j$(JOBS)

build-windows:
	@$(MAKE) --no-print-directory setup EXTRA_PACKAGES="$(WINDOWS_PACKAGES)"
	@cmake --preset windows $(PRESET_OPTIONS) >/dev/null
	@cmake --build --preset windows -j$(JOBS)

# The Windows downloads: build-windows/quorvel-<version>-windows.zip (portable: unzip and run)
# and build-windows/quorvel-<version>-setup.exe (the installer).
package-windows: build-windows
	@ls -l $(WINDOWS_BUILD)/quorvel-*-windows.zip $(WINDOWS_BUILD)/quorvel-*-setup.exe

# Everything a release publishes, in dist/: the Debian package, the Windows zip and installer,
# the source archive of the commit (git archive) and SHA256SUMS of them all.
release: package package-windows
	rm -rf dist && mkdir -p dist
	cp $(BUILD)/quorvel_$(VERSION)_amd64.deb $(WINDOWS_BUILD)/quorvel-$(VERSION)-windows.zip \
	  $(WINDOWS_BUILD)/quorvel-$(VERSION)-setup.exe dist/
	git archive --format=tar.gz --prefix=quorvel-$(VERSION)/ -o dist/quorvel-$(VERSION).tar.gz HEAD
	cd dist && sha256sum quorvel* >SHA256SUMS && cat SHA256SUMS

# Each libFuzzer target for FUZZ_SECONDS, two at a time, from its seed corpus in fuzz/corpus
# (new inputs go to build-fuzz/corpus, findings to build-fuzz/): the fuzz preset's tests.
fuzz:
	@$(MAKE) --no-print-directory setup EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	@$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	@cmake --preset fuzz $(PRESET_OPTIONS) >/dev/null
	@cmake --build --preset fuzz -j$(JOBS)
	QUORVEL_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz -j$(JOBS)
	@grep -H 'stat::number_of_executed_units' $(FUZZ_BUILD)/fuzz_*.log

bench: build
	@$(MAKE) --no-print-directory setup EXTRA_PACKAGES="$(BENCH_PACKAGES)"
	./bench/run.sh

clean:
	rm -rf $(BUILD) $(DEBUG_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) dist
