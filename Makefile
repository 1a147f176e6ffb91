# The two commands of the README: `make play` and `make test`. Both install the
# Debian packages they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
ARGS ?=
# The renderer's tests need a display; without one, ctest runs under a virtual X server.
XVFB := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

.PHONY: deps configure build play test test-release test-asan bench soak format format-check install clean

deps:
	@scripts/install-deps

# The builds are CMakePresets.json's: dev in build/, asan-ubsan in build-asan/.
configure: deps
	@cmake --preset dev > /dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	./$(BUILD)/app/brimtol $(ARGS)

test: format-check test-release test-asan

test-release: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan: deps
	@cmake --preset asan-ubsan > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(XVFB) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# Long runs against the real programs, one summary line each: 200 SIGKILLs of the preferences
# store and of the leaderboard service (acknowledged writes lost must be 0), the service under
# 500 slow and 2,000 idle connections (a well-behaved client's p99 must stay within 50 ms), and
# the game's leaderboard screen against a hostile board service (no frame over 16.7 ms).
SOAK_KILLS ?= 200
soak: build
	@status=0; \
	$(BUILD)/soak/preferences_kill_soak --kills $(SOAK_KILLS) || status=1; \
	$(BUILD)/soak/leaderboard_kill_soak --kills $(SOAK_KILLS) || status=1; \
	$(BUILD)/soak/leaderboard_flood_soak --slow 500 --idle 2000 --seconds 20 --p99-ms 50 || status=1; \
	$(BUILD)/soak/hostile_board_soak --bound-ms 16.7 || status=1; \
	exit $$status

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Every C++ file as the repository's .clang-format has it; names the ones that drift.
format-check: deps
	@drift=$$(git ls-files '*.h' '*.cpp' | while read -r f; do 		clang-format --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); 	if [ -n "$$drift" ]; then echo "format-check: run make format for:"; echo "$$drift"; exit 1; fi

# brimtol and brimtol-leaderboard into PREFIX/bin (default /usr/local).
PREFIX ?= /usr/local
install: deps
	@cmake --preset release > /dev/null
	@cmake --build build-release -j$(JOBS)
	cmake --install build-release --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-release
