# Quick start: `make run` opens the program, `make test` runs every test.
# Each installs what is missing, configures and builds first.

BUILD    ?= build
SANITIZE ?= build-sanitize
WINDOWS  ?= build-windows
WEB      ?= build-web
RELEASE  ?= build-release
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=
# Every build writes the time of the last commit where it writes a time, so
# that one commit gives the same files wherever and whenever it is built.
SOURCE_DATE_EPOCH ?= $(shell scripts/source-date-epoch)
export SOURCE_DATE_EPOCH

.PHONY: all deps build run test test-sanitize bench package windows test-windows web serve-web test-web release clean

all: build

deps:
	@scripts/install-deps

# Configures on first use; later calls rebuild only what changed.
build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run:
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
	$(error no display to open the window on (DISPLAY is not set); headless, use: xvfb-run make run)
endif
	@$(MAKE) --no-print-directory build
	@$(BUILD)/romachika

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@[ -f $(SANITIZE)/CMakeCache.txt ] || cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DROMACHIKA_SANITIZE=ON
	@cmake --build $(SANITIZE) -j $(JOBS) -- --no-print-directory
	@cd $(SANITIZE) && UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# Prints every benchmark figure (about seven minutes): the desktop's, then
# the page's (scripts/bench-web: its weight, load times, Lighthouse scores and
# the advance's timing in Chromium, Firefox ESR and WebKitGTK; its first run
# installs the packages and the pinned npm tools it needs).
bench: build web
	@scripts/bench $(BUILD)
	@echo
	@echo "== the web page (Chromium, Firefox ESR, WebKitGTK)"
	@scripts/bench-web $(WEB)/romachika-1.00-web

package: build
	@cd $(BUILD) && cpack

# The portable Windows zip, $(WINDOWS)/romachika-1.00-win64.zip, and its tests
# under Wine. The first run on a machine builds Qt for Windows (20 to 30 minutes).
windows:
	@scripts/build-windows $(WINDOWS)

# Then the zip and the MSI built twice more, in other folders, time zones and
# umasks, must be the same bytes (scripts/check-reproducible).
test-windows: windows
	@scripts/test-windows $(WINDOWS)
	@scripts/check-reproducible windows

# The page, $(WEB)/romachika-1.00-web/ and its zip, built with emscripten on
# Debian 13 (in a Debian 13 root on Debian 12, made on first use).
web:
	@JOBS=$(JOBS) scripts/build-web $(WEB)

# Serves the page on http://127.0.0.1:8000/ (PORT=... for another port).
serve-web: web
	@scripts/serve-web $(WEB)/romachika-1.00-web $(PORT)

# The page's checks in Chromium, Firefox ESR and WebKitGTK, driven with real
# input events; then the page and its zip built twice more, in other folders,
# time zones and umasks, must be the same bytes (scripts/check-reproducible).
test-web: web
	@scripts/test-web $(WEB)/romachika-1.00-web
	@scripts/check-reproducible web

# The four deliverables in one folder, $(RELEASE)/, with their SHA-256 sums
# in SHA256SUMS (check them with `sha256sum -c SHA256SUMS` there). One commit
# gives the same files wherever and whenever it is built.
release: package windows web
	@[ -z "$$(git status --porcelain 2>/dev/null)" ] || \
	    echo "release: the folder has uncommitted changes: the files are built from them, with the last commit's time"
	@rm -rf $(RELEASE) && mkdir -p $(RELEASE)
	@cp $(BUILD)/romachika_1.00_amd64.deb $(WINDOWS)/romachika-1.00-win64.zip $(WINDOWS)/romachika-1.00-win64.msi \
	    $(WEB)/romachika-1.00-web.zip $(RELEASE)/
	@cd $(RELEASE) && sha256sum romachika_1.00_amd64.deb romachika-1.00-win64.zip romachika-1.00-win64.msi \
	    romachika-1.00-web.zip >SHA256SUMS && sha256sum -c SHA256SUMS
	@echo "release: $(RELEASE)/"

clean:
	rm -rf $(BUILD) $(SANITIZE) $(WINDOWS) $(WEB) $(RELEASE)
