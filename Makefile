# Thin wrapper over CMake; `make help` lists the targets.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_ARGS ?=
# Folders of objects of your own, built with the tree's into every host (a
# vt-<class> folder, or one holding them); kept for later builds, as CMake keeps it.
OBJECTS ?=
OBJECTS_ARG = $(if $(OBJECTS),-DVT_EXTRA_OBJECTS='$(OBJECTS)')
# The folder that holds the Pd library vt; when empty, make install chooses
# the one Debian's Pd searches for PREFIX, make install-pd ~/.local/lib/pd/extra.
PD_EXTRA ?=

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure test demo gallery install install-pd dist-pd dist-sc clean help web bench-web

all: configure
	@MAKEFLAGS=--no-print-directory cmake --build $(BUILD) -j $(JOBS)

# make test adds MPFR, the oracle of vt::math's tests (the math group), and
# the LV2 tools and hosts the bundle's tests run (the lv2 group).
SETUP_GROUPS = base pd
test: SETUP_GROUPS = base pd math lv2
setup:
	@scripts/setup $(SETUP_GROUPS)

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) $(OBJECTS_ARG) >/dev/null

# One line of progress that fits the terminal; the output of a test only when
# it fails. The site is built first where the web group is installed (its
# tests skip otherwise).
test: all
	@if scripts/setup --check web 2>/dev/null; then $(MAKE) web; fi
	@scripts/test $(BUILD) $(JOBS)

demo: all
	@scripts/demo $(BUILD)/bin/vt

# Refused before anything is built: a prefix that cannot be written, and
# paths with white space, which make cannot pass on whole.
ifneq ($(filter install,$(MAKECMDGOALS)),)
ifneq ($(word 2,$(DESTDIR)),)
$(error DESTDIR "$(DESTDIR)" has white space in it: make install takes a staging directory without)
endif
ifneq ($(word 2,$(PREFIX)),)
$(error PREFIX "$(PREFIX)" has white space in it: make install takes a prefix without)
endif
ifneq ($(shell mkdir -p '$(DESTDIR)$(PREFIX)' 2>/dev/null && test -w '$(DESTDIR)$(PREFIX)' && echo ok),ok)
$(error cannot write to $(DESTDIR)$(PREFIX): choose another PREFIX (make install PREFIX=$$HOME/.local) or run as a user who may)
endif
endif

# bin/vt, the host library, the plug-ins in lib/vt/plugins, the headers, the
# pkg-config file and CMake package, vt.1, stripped, and the Pd library vt in
# the folder Debian's Pd searches for PREFIX (PD_EXTRA chooses another).
install: all
	@DESTDIR='$(DESTDIR)' PD_EXTRA='$(PD_EXTRA)' scripts/install '$(BUILD)' '$(PREFIX)'

# The archive for Pd's package manager, in $(BUILD).
dist-pd: all
	@cmake --build $(BUILD) --target dist-pd
	@ls $(BUILD)/vt*.dek

# The SuperCollider extension as an archive for a user's extension folder, in $(BUILD).
.PHONY: dist-sc
dist-sc: all
	@scripts/setup sc
	@cmake --build $(BUILD) --target dist-sc
	@ls $(BUILD)/vt-supercollider-*.zip

# The pictures that head the README, and those of docs/analysis.md.
gallery: all
	@scripts/gallery $(BUILD)/bin/vt docs --size 400x400 --no-index vt-clifford vt-jong vt-lorenz vt-logistic
	@scripts/gallery $(BUILD)/bin/vt docs --size 400x400 --no-index --analysis

# The Pd externals and their help patches, as the library folder vt.
install-pd: all
	@DESTDIR='$(DESTDIR)' PD_EXTRA='$(PD_EXTRA)' scripts/install '$(BUILD)' --pd

# The static site in $(BUILD)/web: the objects in WebAssembly and the page.
WEB_BUILD ?= build-web
EMSCRIPTEN_ENV = NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
web:
	@scripts/setup web
	@$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVT_WEB_SITE=$(abspath $(BUILD))/web \
	  -DCMAKE_TOOLCHAIN_FILE=$$($(EMSCRIPTEN_ENV) em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake \
	  $(CMAKE_ARGS) $(OBJECTS_ARG) >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# A bang and a 10^6-point density picture in Chromium against native vt, on one core.
BENCH_CPU ?= 1
bench-web: all web
	@taskset -c $(BENCH_CPU) node web/tests/bench.mjs --site $(BUILD)/web --vt $(BUILD)/bin/vt --json $(BUILD)/bench-web.json

clean:
	@rm -rf $(BUILD) $(WEB_BUILD)

# Every target, one line each (a test checks that none is missing).
help:
	@echo "make              build the host library, the plug-ins (build/plugins), vt (build/bin) and the Pd library (build/pd/vt); OBJECTS=DIR adds objects of your own"
	@echo "make test         build and run every test: one line of progress, a test's output only when it fails"
	@echo "make demo         show the objects at work through vt: orbits, sounds in build/sound, pictures in build/gallery"
	@echo "make install      install into PREFIX (default /usr/local), stripped, under DESTDIR if given; PD_EXTRA: the Pd library's folder"
	@echo "make install-pd   the Pd library alone into PD_EXTRA/vt (default ~/.local/lib/pd/extra/vt), no root needed"
	@echo "make dist-pd      the Pd library as an archive for Pd's package manager, in build/"
	@echo "make dist-sc      the SuperCollider UGens, class files and help as a zip for an extension folder, in build/"
	@echo "make gallery      redraw the pictures in docs/ that head the README and those of docs/analysis.md"
	@echo "make web          the page with every object in WebAssembly, as a static site in build/web (OBJECTS=DIR as for make)"
	@echo "make bench-web    a bang and a density picture in Chromium against native (build/bench-web.json)"
	@echo "make setup        install the Debian packages the build needs (scripts/setup base pd)"
	@echo "make configure    run CMake into BUILD (default build), with CMAKE_ARGS"
	@echo "make clean        remove BUILD and WEB_BUILD (default build-web)"
	@echo "make help         this list"
	@echo "make sanitize     the tests, vt check and a million-line soak under ASan and UBSan (build-asan)"
	@echo "make fuzz         libFuzzer over the plug-ins, the commands, shards and class data, FUZZ_SECONDS each (default 300)"
	@echo "make repro        compare the traces of four builds (gcc -O0, -O2, -O3 -march=native, clang -O2)"
	@echo "make bench        benchmarks into build/bench.json, bench_plot.json and bench_pictures.json, then make bench-math, bench-audio and bench-python"
	@echo "make bench-math   vt::math's functions against the C library's, on one core (build/bench_math.json)"
	@echo "make bench-pd     one bang through our host against one in headless Pd (build/bench-pd.json)"
	@echo "make bench-audio  vt render and the Pd signal objects against a bang, into build/bench_audio.json"
	@echo "make bench-python the Python module against numpy and plain Python: diagrams, memory, call costs, Ctrl-C (build/bench_python.json), the Henon-Heiles spectrum against numpy (build/bench_spectrum_python.json)"
	@echo "make bench-sc     vt render and the Pd signal objects against scsynth's chaos UGens (build/bench-sc.json)"
	@echo "make bench-lv2    an LV2 plug-in's run() in our liblilv host against vt render, per sample (build/bench-lv2.json)"
	@echo "make math-proof   vt::math against MPFR: 10^9 inputs a function, each exact level on 10^6 (build/math-proof.txt)"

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

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
# Each target runs FUZZ_SECONDS: the host's parser over every plug-in, the
# commands in-process with small sizes, the shard reader, the class-data reader.
FUZZ_TARGETS ?= host commands shards facts
.PHONY: fuzz
fuzz:
	@scripts/setup base fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DVT_FUZZ=ON -DVT_SANITIZE=ON -DVT_TESTS=OFF -DVT_PD=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz-seeds $(FUZZ_BUILD)/seeds $(FUZZ_BUILD)/bin/vt
	@for t in $(FUZZ_TARGETS); do \
	  if [ $$t = host ]; then bin=vt_fuzz corpus=tests/fuzz/regressions; else bin=vt_fuzz_$$t corpus=tests/fuzz/$$t; fi; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t && echo "make fuzz: $$t for $(FUZZ_SECONDS) s" && \
	  $(FUZZ_BUILD)/bin/$$bin -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 -rss_limit_mb=4096 \
	    -print_final_stats=1 -close_fd_mask=$$([ $$t = commands ] && echo 3 || echo 0) \
	    -artifact_prefix=$(FUZZ_BUILD)/$$t- $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t $$corpus || exit 1; \
	done

.PHONY: repro
repro:
	@scripts/setup base fuzz
	@scripts/repro

.PHONY: bench
bench:
	@scripts/setup base bench
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) -DVT_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_bench vt_bench_plot
	@$(BUILD)/bin/vt_bench --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	@$(BUILD)/bin/vt_bench_plot --benchmark_out=$(BUILD)/bench_plot.json --benchmark_out_format=json
	@/usr/bin/python3 bench/pictures.py $(BUILD)/bin/vt $(BUILD)/bench_pictures.json $(BENCH_CPU)
	@$(MAKE) bench-math
	@$(MAKE) bench-audio
	@$(MAKE) bench-python

# vt::math against the C library, on one core (build/bench_math.json).
.PHONY: bench-math
bench-math:
	@scripts/setup base bench
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) -DVT_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_bench_math
	@taskset -c $(BENCH_CPU) $(BUILD)/bin/vt_bench_math --benchmark_out=$(BUILD)/bench_math.json --benchmark_out_format=json

# The Python module: vt.orbit against a bang, vt.distributed on 4 workers
# against 1 (build/bench_python.json); skipped without the module.
.PHONY: bench-python
bench-python:
	@scripts/setup base python
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) $(OBJECTS_ARG) >/dev/null
	@if cmake --build $(BUILD) --target help | grep bench-python >/dev/null; then \
	  cmake --build $(BUILD) -j $(JOBS) --target bench-python; \
	else echo "make bench-python: the Python module is not built (scripts/setup python)"; fi

.PHONY: bench-pd
bench-pd:
	@scripts/setup base pd bench
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) -DVT_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_pd_bench
	@$(BUILD)/bin/vt_pd_bench

# The objects at audio rate (vt render, Pd's batch mode), as ratios to a bang.
.PHONY: bench-audio
bench-audio:
	@scripts/setup base pd bench
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) -DVT_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_bench_audio
	@$(BUILD)/bin/vt_bench_audio --benchmark_out=$(BUILD)/bench_audio.json --benchmark_out_format=json

# Our objects at audio rate against scsynth's chaos UGens (build/bench-sc.json, build/bench-sc.md);
# ONLY=TEXT runs the pairs whose names contain TEXT and writes no files.
ONLY ?=
.PHONY: bench-sc
bench-sc:
	@scripts/setup base pd sc
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) $(OBJECTS_ARG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_bench_sc
	@$(BUILD)/bin/vt_bench_sc $(if $(ONLY),'$(ONLY)')

# The LV2 plug-ins' run() against vt render, per sample, on one core (build/bench-lv2.json).
.PHONY: bench-lv2
bench-lv2:
	@scripts/setup base lv2
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) $(OBJECTS_ARG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_bench_lv2
	@taskset -c $(BENCH_CPU) $(BUILD)/bin/vt_bench_lv2

# vt::math against MPFR on every core: MATH_COUNT inputs a function through
# the functions, MATH_EXACT_COUNT through each level of the exact path.
MATH_COUNT ?= 1000000000
MATH_EXACT_COUNT ?= 1000000
MATH_SEED ?= 1
.PHONY: math-proof
math-proof:
	@scripts/setup base math
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vt_math_proof
	@bash -o pipefail -c '$(BUILD)/bin/vt_math_proof --seed $(MATH_SEED) --count $(MATH_COUNT) --threads $(JOBS) | tee $(BUILD)/math-proof.txt && \
	  $(BUILD)/bin/vt_math_proof --exact --seed $(MATH_SEED) --count $(MATH_EXACT_COUNT) --threads $(JOBS) | tee -a $(BUILD)/math-proof.txt'
