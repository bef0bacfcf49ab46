# The two commands a newcomer needs, on a fresh Debian machine:
#   make demo   build, then pack samples/demo into build/demo/demo.lzh under Wine
#   make test   build, then run every test (host unit tests and Wine end-to-end)
SHELL := /bin/bash
HOST := build/host
WIN := build/win
BENCH := build/bench
FUZZ := build/fuzz
JOBS ?= 2

.PHONY: setup build build-win build-host test demo run bench bench-drop fuzz dist clean

setup:
	bash scripts/setup.sh

build-win: setup
	cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN) -j$(JOBS)

build-host: setup
	cmake -S . -B $(HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANI_WIN_BUILD=$(abspath $(WIN))
	cmake --build $(HOST) -j$(JOBS)

build: build-win build-host

test: build
	cd $(HOST) && ctest --output-on-failure $(CTEST_ARGS)

demo: build-win
	bash scripts/demo.sh

# make run ARGS='C:\path\a.txt C:\path\Docs\'
run: build-win
	bash scripts/run.sh $(ARGS)

# Compression benchmark against the peers on four sets built from the corpus
# and from files of this machine (bench/bench.sh); BENCH_SETS picks some.
CORPUS ?= ../shared/corpus
bench: setup
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DSORVANI_SANITIZE=OFF
	cmake --build $(BENCH) -j$(JOBS) --target lzhpack
	LZHPACK=$(abspath $(BENCH))/unlha32/tools/lzhpack bash bench/bench.sh $(CORPUS) $(BENCH_SETS)

# Drop benchmark under Wine: 2,000 files of 50 KB dropped as files, as their
# folder and packed by jlha; 10,000 against 2,000 small files; peak memory.
bench-drop: build-win
	CORPUS=$(abspath $(CORPUS)) bash bench/bench_drop.sh

# Fuzzes every parser of outside input (tests/fuzz: the archive reader and
# the add path, the -lh4- to -lh7- decoder, the library's command parser, the
# program's command line, settings values, drop list and text conversions)
# with clang's libFuzzer, FUZZ_SECONDS per target, built by clang in its own
# tree (Debug: the library's assertions stay on). FUZZ_TARGETS picks some.
# What a run finds lands in build/fuzz/tests/fuzz/findings/.
FUZZ_SECONDS ?= 60
fuzz: setup
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSORVANI_FUZZ=ON
	$(MAKE) -C $(FUZZ)/tests/fuzz -j$(JOBS)
	bash tests/fuzz/run.sh $(FUZZ)/tests/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A release for Windows users: dist/Sorvani-<version>-win64.zip (the program,
# the library, readme.txt, LICENSE) and its SHA-256 file, from the Release
# build in build/win (scripts/dist.sh).
dist: build-win
	bash scripts/dist.sh $(WIN) dist

clean:
	rm -rf build
