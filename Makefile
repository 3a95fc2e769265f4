# Thin wrapper over CMake; `make help` lists the targets.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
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
