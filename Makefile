# The two commands of the README: `make play` and `make test`. Both install the
# Debian packages they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
ARGS ?=
# The renderer's tests need a display; without one, ctest runs under a virtual X server.
XVFB := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

.PHONY: deps configure build play test test-release test-asan test-tsan bench render-bench soak \
	fuzz format format-check install clean web play-web

deps:
	@scripts/install-deps

# The builds are CMakePresets.json's: dev in build/, asan-ubsan in build-asan/. The release
# suite runs the browser build's tests from where `make web` puts it.
configure: deps
	@cmake --preset dev -DBRIMTOL_WEB_SITE_DIR="$(abspath $(WEB_SITE))" \
		-DBRIMTOL_WEB_BUILD_DIR="$(abspath $(WEB_BUILD))" > /dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	./$(BUILD)/app/brimtol $(ARGS)

test: format-check test-release test-asan test-tsan

# The release suite takes in the browser build's tests too (node and headless Chromium), so the
# web build comes first.
test-release: build web
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Mesa's software rasteriser draws on the test's own thread here (LP_NUM_THREADS=0): the leak
# check at exit crashed now and then while stopping its worker threads, failing tests that passed.
test-asan: deps
	@cmake --preset asan-ubsan > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(XVFB) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The two test programs with threads of their own, the service's (its front and workers) and the
# HTTP client's (test servers beside curl), again under ThreadSanitizer; only those, to keep the
# run short.
test-tsan: deps
	@cmake --preset tsan > /dev/null
	@cmake --build --preset tsan -j$(JOBS)
	@ctest --preset tsan -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# Frame times of the game's screens against a window that only clears and swaps (README).
render-bench: build
	@scripts/render-bench --build $(BUILD)

# Long runs against the real programs, one summary line each: 200 SIGKILLs of the preferences
# store and of the leaderboard service (acknowledged writes lost must be 0); the service under
# 500 slow and 2,000 idle connections, then under 20,000 idle ones from 300 addresses in two IPv4
# /24s, in 300 /24s, and from 300 IPv6 /64s of one /48 (in a network namespace of the soak's
# own; two well-behaved clients of another network, one on new connections and one on a
# connection it keeps, must see a p99 within 50 ms and no request fail); and the game's
# leaderboard screen against a hostile board service (no frame over 16.7 ms).
SOAK_KILLS ?= 200
SOAK_FLOODS := "--networks 2" "--networks 300" "--ipv6 1"
soak: build
	@status=0; \
	$(BUILD)/soak/preferences_kill_soak --kills $(SOAK_KILLS) || status=1; \
	$(BUILD)/soak/leaderboard_kill_soak --kills $(SOAK_KILLS) || status=1; \
	$(BUILD)/soak/leaderboard_flood_soak --slow 500 --idle 2000 --networks 10 --seconds 20 \
		--p99-ms 50 || status=1; \
	for flood in $(SOAK_FLOODS); do \
		$(BUILD)/soak/leaderboard_flood_soak --slow 0 --idle 20000 --addresses 300 $$flood \
			--seconds 15 --p99-ms 50 || status=1; \
	done; \
	$(BUILD)/soak/hostile_board_soak --bound-ms 16.7 || status=1; \
	exit $$status

# Every fuzz target under libFuzzer (clang, in $(FUZZ_BUILD)/) for FUZZ_SECONDS each, all at
# once, starting from its seed corpus and dictionary in fuzz/. New inputs stay in
# $(FUZZ_BUILD)/corpus/, crashing ones go to $(FUZZ_BUILD)/crashes/; one line per target.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := level_table settings board_reply leaderboard_request replay
fuzz:
	@scripts/install-deps fuzz
	@cmake --preset fuzz > /dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz)
	@mkdir -p $(FUZZ_BUILD)/crashes
	@pids=; for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
		$(FUZZ_BUILD)/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -dict=fuzz/$$t.dict \
			-artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t \
			> $(FUZZ_BUILD)/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; \
	status=0; for pid in $$pids; do wait $$pid || status=1; done; \
	for t in $(FUZZ_TARGETS); do \
		done=$$(grep -a 'DONE  *cov:' $(FUZZ_BUILD)/$$t.log | tail -1 | \
			sed 's/^#\([0-9]*\)[[:space:]]*DONE */\1 runs, /'); \
		if [ -n "$$done" ]; then echo "fuzz: $$t: $$done"; \
		else echo "fuzz: $$t: FAILED, see $(FUZZ_BUILD)/$$t.log"; status=1; fi; \
	done; \
	exit $$status

# The browser build (Debian's emscripten): the game's page in $(WEB_SITE) (index.html, shell.js,
# brimtol.js, brimtol.wasm, the manifest, the icons and the service worker), the headless runner
# for node in $(WEB_BUILD)/app/web. The icons and the cut UI font come from the native
# brimtol-web-assets first. Emscripten wants a clean environment: its own node, no other Python.
WEB_SITE ?= build-web
WEB_BUILD ?= build-wasm
WEB_ASSETS := $(WEB_BUILD)/assets
EMSCRIPTEN_ENV := env -i PATH=/usr/bin:/bin HOME="$(HOME)" NODE_PATH=/usr/share/nodejs

web: configure
	@cmake --build $(BUILD) -j$(JOBS) --target brimtol-web-assets brimtol-leaderboard
	@$(BUILD)/tools/web_assets/brimtol-web-assets $(WEB_ASSETS)
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
		-DBRIMTOL_UI_FONT="$(abspath $(WEB_ASSETS))/ui-font.ttf" \
		-DBRIMTOL_WEB_ICONS="$(abspath $(WEB_ASSETS))" \
		-DBRIMTOL_WEB_SITE="$(abspath $(WEB_SITE))" > /dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)
	@scripts/web-size $(WEB_SITE)

# The page and its board from one service on this machine: a verified board (levels rise only
# through replays the service plays, with brimtol-verifier beside it), in a data folder of its
# own, made on the first run. PLAY_WEB_BIND=0.0.0.0 opens it to phones on the network.
PLAY_WEB_DATA ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/brimtol-web
PLAY_WEB_BOARD := $(PLAY_WEB_DATA)/verified-board.sqlite3
PLAY_WEB_BIND ?= 127.0.0.1
PLAY_WEB_PORT ?= 8080

play-web: web
	@cmake --build $(BUILD) -j$(JOBS) --target brimtol-verifier
	@mkdir -p "$(PLAY_WEB_DATA)" && chmod 700 "$(PLAY_WEB_DATA)"
	@[ -f "$(PLAY_WEB_BOARD)" ] || \
		$(BUILD)/server/brimtol-leaderboard create-board --verified --db "$(PLAY_WEB_BOARD)" \
		> /dev/null
	@echo "Brimtol: open http://$(if $(filter 0.0.0.0 ::,$(PLAY_WEB_BIND)),<this machine's address>,$(PLAY_WEB_BIND)):$(PLAY_WEB_PORT)/ in a browser (Ctrl+C stops the service)"
	@$(BUILD)/server/brimtol-leaderboard serve --db "$(PLAY_WEB_BOARD)" \
		--bind $(PLAY_WEB_BIND) --port $(PLAY_WEB_PORT) --web-root $(WEB_SITE)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Every C++ file as the repository's .clang-format has it; names the ones that drift.
format-check: deps
	@drift=$$(git ls-files '*.h' '*.cpp' | while read -r f; do \
		clang-format --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$drift" ]; then echo "format-check: run make format for:"; echo "$$drift"; exit 1; fi

# brimtol and brimtol-leaderboard into PREFIX/bin (default /usr/local).
PREFIX ?= /usr/local
install: deps
	@cmake --preset release > /dev/null
	@cmake --build build-release -j$(JOBS)
	cmake --install build-release --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) build-release $(WEB_SITE) $(WEB_BUILD)
