# Everything goes through tools/install-deps first, so a fresh Debian 12
# machine needs nothing but `make run` or `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Extra cache settings for a first configure, e.g. CMAKE_FLAGS=-DCLIVORA_WERROR=ON;
# given on a configured tree, they configure it again.
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench asan-test clean install package format

deps:
	bash tools/install-deps

# A configured tree is left alone: ninja configures again by itself when a
# CMakeLists.txt changes.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
		cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program folder; `make test` builds everything.
run: configure
	cmake --build $(BUILD) --target program -j $(JOBS)
	$(BUILD)/bin/Clivora

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	$(BUILD)/bench/run-benchmarks

asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCLIVORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --output-on-failure -j $(JOBS)

# Installs the program folder in $(PREFIX)/opt/Clivora with Zapwell and its
# log, a link to clivora-cli in $(PREFIX)/bin, and the desktop entry, icons,
# man pages and bash completion in the prefix's data folder (~/.local/share).
# Per user by default; PREFIX=/ installs for everyone (as root), with the
# desktop files in /usr/share. Builds only what it installs.
PREFIX ?= $(HOME)/.local
install: configure
	cmake --build $(BUILD) --target installed_files -j $(JOBS)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package $(PACKAGE_BUILD)/clivora_<version>_<arch>.deb, built in a
# tree of its own: hardened, without the self-updater, laid out as Debian
# policy asks. lintian then checks it; an error fails the target.
PACKAGE_BUILD ?= build-package
package: deps
	@if [ ! -f $(PACKAGE_BUILD)/build.ninja ]; then \
		cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
			-DCLIVORA_INSTALL_LAYOUT=debian -DCLIVORA_SELF_UPDATE=OFF -DCLIVORA_HARDEN=ON \
			$(CMAKE_FLAGS); fi
	cmake --build $(PACKAGE_BUILD) --target installed_files -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/clivora_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	lintian --fail-on error --info $(PACKAGE_BUILD)/clivora_*.deb

# Formats every C++ file with the project's .clang-format; `make test` fails
# on a file that is off the format.
format:
	bash tools/check-format --fix

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD)

# The media engine's tests under ThreadSanitizer, in their own build tree.
.PHONY: tsan-test
tsan-test: deps
	bash tools/tsan-engine-tests build-tsan

# Mutation fuzzing of clivora-cli from the sanitizer build (not part of
# `make test`): FUZZ_MINUTES of runs, findings kept in $(ASAN_BUILD)/fuzz/findings.
FUZZ_MINUTES ?= 20
FUZZ_JOBS ?= 1
.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCLIVORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target clivora-cli clivora-task dvddec dvdtables oldfilm_clip
	python3 tests/fuzz/fuzz.py --build $(ASAN_BUILD) --minutes $(FUZZ_MINUTES) --jobs $(FUZZ_JOBS)
