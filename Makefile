# Front door: `make run`, `make test`, `make bench`, `make fuzz`, `make install PREFIX=...`.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
SAN_BUILD := build-san
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: all deps deps-test deps-bench deps-fuzz build build-tests build-san run test bench fuzz \
        install clean format format-check

all: build

# Each target installs what it needs and no more (scripts/deps.sh --list TARGET).
deps:
	@bash scripts/deps.sh build
deps-test:
	@bash scripts/deps.sh test
deps-bench:
	@bash scripts/deps.sh bench
deps-fuzz:
	@bash scripts/deps.sh fuzz

# The tool alone. A new build/ is configured without the tests, so that the
# build needs no GoogleTest; one that `make test` configured keeps them (only
# the tool is built here either way).
build: deps
	@if [ -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) >/dev/null; \
	 else cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPEAKLOOM_TESTS=OFF >/dev/null; fi
	cmake --build $(BUILD) -j $(JOBS) --target peakloom

# The same build/ with the tests, so that `make run` and the tests share one tool.
build-tests: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPEAKLOOM_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps-test
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEAKLOOM_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)

run: build
	@bash scripts/run-example.sh $(BUILD)/peakloom

test: build-tests build-san format-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(BUILD) && names=$$(ctest -N -L release_only | sed -n 's/^ *Test *#[0-9]*: //p') && \
	 echo "Sanitizer build: $$(echo "$$names" | wc -w) tests fewer ($$(echo $$names | sed 's/ /, /g')):" \
	      "they build the project anew, check the set-up scripts or run Snakemake, so they run in the Release build only"
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)
	@JOBS=$(JOBS) bash scripts/fuzz.sh --smoke $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

bench: deps-bench build
	cmake --build $(BUILD) -j $(JOBS) --target peakloom_gen
	@bash bench/run.sh $(BUILD)/peakloom

# Each fuzz target for FUZZ_SECONDS on a working copy of its corpus (clang).
fuzz: deps-fuzz
	@JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

format:
	@bash scripts/format.sh

format-check: deps-test
	@bash scripts/format.sh --check

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
