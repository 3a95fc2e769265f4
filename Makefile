# Thin wrapper over CMake; `make help` lists the targets.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all setup configure test demo clean help

all: configure
	@cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup base

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null

test: all
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@scripts/demo $(BUILD)/bin/vt

clean:
	@rm -rf $(BUILD)

help:
	@echo "make          build the host library, the plug-ins (build/plugins) and vt (build/bin)"
	@echo "make test     build and run every test"
	@echo "make demo     show the objects at work through vt"

# ---- hardening: sanitizers, soak, fuzzing, reproducibility, benchmarks -------
SAN_BUILD ?= build-asan
SOAK_LINES ?= 1000000
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1

.PHONY: sanitize
sanitize: setup
	@cmake -S . -B $(SAN_BUILD) -DVT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)
	@$(SAN_BUILD)/bin/vt check
	@$(SAN_BUILD)/bin/vt_soak $(SOAK_LINES)
