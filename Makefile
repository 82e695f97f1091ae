# Two entry points for a fresh machine: `make run` and `make test`. Each
# first installs the Debian packages it needs (scripts/install-deps): make
# run those of building and running the program, make test those of the
# tests too; make package those of the package build.
BUILD_DIR ?= build
MAKEFLAGS += --no-print-directory
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Which packages `deps` installs, and whether the build tree holds the tests
# and benchmarks (which need GoogleTest and Google Benchmark); both follow
# the target asked for. Switching the tests off and on again recompiles
# nothing.
DEPS = run
TESTING = OFF
test check bench: DEPS = test
test check bench: TESTING = ON
package: DEPS = package

.PHONY: all deps configure build run test check bench install package clean

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DBUILD_TESTING=$(TESTING) -DARCCOS_BUILD_BENCHMARKS=$(TESTING) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

# Every test has a timeout of its own; --timeout is the backstop for one
# that was given none, so that a test that hangs fails instead. ctest shows
# no output of a skipped test: the printing tests' reason is printed after.
# make check runs the quick tests only: those labelled unit or window, none
# labelled process or slow (tests/CMakeLists.txt says what each label means).
CTEST = cd $(BUILD_DIR) && status=0 && { QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS) $(1) || status=$$?; } \
	  && { grep -sh '^print-server: skipped:' Testing/Temporary/LastTest.log | sort -u; exit $$status; }

test: build
	@$(call CTEST,)

check: build
	@$(call CTEST,-L 'unit|window' -LE 'process|slow')

bench: build
	@scripts/bench $(BUILD_DIR)

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package, $(BUILD_DIR)/arccos-bench_<version>_amd64.deb, built
# by dpkg-buildpackage from debian/ in a copy of the tree.
package: deps
	@scripts/make-package $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
