# Lumora: the two commands that matter are `make run` and `make test`.
# Both install what is missing on a Debian 12 machine, configure, build and go.

BUILD      ?= build
TESTBUILD  ?= build-test
BENCHBUILD ?= build-bench
FUZZBUILD  ?= build-fuzz
TSANBUILD  ?= build-tsan
JOBS       ?= $(shell nproc)
# The sample album lives in the build folder, wherever BUILD names it (relative or absolute).
ALBUM      := $(abspath $(BUILD))/sample-album
DIR        ?=
FUZZ_SECONDS ?= 60
PREFIX     ?= $(HOME)/.local

.PHONY: all deps build install run test tsan bench fuzz clean album

all: build

deps:
	@scripts/install-deps.sh build

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	@scripts/register-velmira.sh $(BUILD)

# Installs the program for the desktop: the command in $(PREFIX)/bin, a menu entry and an icon.
install: build
	cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"

album: build
	@$(BUILD)/bin/make_sample_album "$(ALBUM)"

run: album
ifeq ($(strip $(DIR)),)
	$(BUILD)/bin/lumora "$(ALBUM)/"
else
	$(BUILD)/bin/lumora "$(abspath $(DIR))/"
endif

# The sanitized test build keeps line tables only (-g1): its reports still name file and line, and
# it compiles a fifth faster than with full debugging information.
$(TESTBUILD)/build.ninja: | deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

test: deps $(TESTBUILD)/build.ninja
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The thread tests under ThreadSanitizer, in a build folder of their own.
tsan: deps
	cmake -S . -B $(TSANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_TSAN=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TSANBUILD) -j $(JOBS) --target tests_tsan
	cd $(TSANBUILD) && ctest --output-on-failure -L tsan -j $(JOBS)

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@scripts/run-bench.sh $(BENCHBUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMORA_TESTS=OFF -DLUMORA_FUZZ=ON
	cmake --build $(FUZZBUILD) -j $(JOBS)
	@scripts/run-fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD) $(FUZZBUILD) $(TSANBUILD)

# A random user for the program (sanitizer build, private X server): MONKEY_SECONDS long, with
# MONKEY_SEED or a random seed, printed.
MONKEY_SECONDS ?= 300
MONKEY_SEED    ?=
.PHONY: monkey
monkey: deps $(TESTBUILD)/build.ninja
	cmake --build $(TESTBUILD) -j $(JOBS) --target lumora_monkey make_sample_album Velmira velmira-register
	scripts/run-monkey.sh $(TESTBUILD) $(MONKEY_SECONDS) $(MONKEY_SEED)
