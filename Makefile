# Thin wrapper over CMake; `make help` lists the targets.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_ARGS ?=
PD_EXTRA ?= $(HOME)/.local/lib/pd/extra

.PHONY: all setup configure test demo install-pd clean help

all: configure
	@cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup base pd

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null

test: all
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@scripts/demo $(BUILD)/bin/vt

# The Pd externals and their help patches, as the library folder vt.
install-pd: all
	@install -d $(PD_EXTRA)/vt
	@install -m 644 $(BUILD)/pd/vt/*.pd_linux $(BUILD)/pd/vt/*-help.pd $(PD_EXTRA)/vt/
	@echo "installed the Pd library in $(PD_EXTRA)/vt"

clean:
	@rm -rf $(BUILD)

help:
	@echo "make          build the host library, the plug-ins (build/plugins) and vt (build/bin)"
	@echo "make test     build and run every test"
	@echo "make demo     show the objects at work through vt"
	@echo "make install-pd   install the Pd externals in PD_EXTRA/vt (default ~/.local/lib/pd/extra/vt)"
