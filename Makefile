# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PIPE_NAME  ?= numbrell-$(shell id -u)-run
FUZZ_SECONDS ?= 300

.PHONY: deps configure build test test-asan run serve fuzz bench clean

deps:
	./scripts/install-deps

CONFIGURE   = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DNUMBRELL_WERROR=ON)

configure: deps
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test once: the GUI tests (each under an X server it starts itself), what only the C
# library's allocator shows, and the real-world corpus (whose summary lines are shown even
# when it passes, and which says once that it was skipped where there is no corpus) in the
# build that `make run` starts; then the unit and integration tests and the saved fuzz
# inputs under ASan and UBSan, in a build without the windows.
test: deps
	$(CONFIGURE) -DNUMBRELL_UNIT_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow
	cd $(BUILD) && if ctest -j $(JOBS) -L slow -V -O corpus.log > /dev/null; \
	  then sed -n 's/^[0-9]*: \(.* tried, .*\|real-world corpus skipped: .*\)/\1/p' corpus.log | awk '!seen[$$0]++'; \
	  else cat corpus.log; exit 1; fi
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNUMBRELL_SANITIZE=ON -DNUMBRELL_BENCHMARKS=OFF \
	  -DNUMBRELL_GUI=OFF -DNUMBRELL_CORPUS_TESTS=OFF $(if $(CI),-DNUMBRELL_WERROR=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

# The desktop program, which starts its own stamping servers: it needs a display, which
# is checked before anything is installed or built, and only the two programs, not the
# tests and benchmarks that `make test` builds.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "numbrell needs a display (DISPLAY is not set); 'make serve' starts the stamping server alone"; exit 1; fi
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target numbrell
	$(BUILD)/bin/numbrell

# One stamping server on its own, serving the pipe PIPE_NAME.
serve: configure
	cmake --build $(BUILD) -j $(JOBS) --target pagemill_program
	@echo "pagemill serving pipe: $(PIPE_NAME)"
	$(BUILD)/bin/pagemill run-server $(PIPE_NAME)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMBRELL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/run-fuzzers $(FUZZ_BUILD)

# The Google Benchmark programs, which `make test` neither builds nor runs.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench
	for b in $(BUILD)/*/*_bench_*; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
