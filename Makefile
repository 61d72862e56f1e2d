# Thin wrapper around CMake. `make run` and `make test` work on a fresh Debian
# machine: they install what is missing, configure, build, then run.

BUILD      ?= build
SAN_BUILD  ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= $(shell nproc)

# socat joins two pseudo-terminals like a null-modem cable for the tests of
# the simulator on a serial port; tshark reads the simulator's HART-IP capture
# files in its tests.
PACKAGES      = cmake g++ make qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-translations-l10n socat tshark
FUZZ_PACKAGES = clang-14 libclang-rt-14-dev
SHOT_PACKAGES = xvfb xauth xdotool fonts-noto-color-emoji
PACKAGE_PACKAGES = dpkg-dev file lintian
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix

WINDOWS_CXX = x86_64-w64-mingw32-g++-posix
QT_HEADERS ?= /usr/include/$(shell gcc -print-multiarch)/qt6

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps fuzz-deps shot-deps package-deps windows-deps build run demo screenshots package test sanitize bench fuzz windows-check clean

all: build

# Installs those of the Debian packages given that are not there yet (apt-get update once),
# asking nothing (through sudo too: tshark would ask who may capture).
install_missing = missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

deps:
	@$(call install_missing,$(PACKAGES))

fuzz-deps:
	@$(call install_missing,$(FUZZ_PACKAGES))

shot-deps:
	@$(call install_missing,$(SHOT_PACKAGES))

package-deps:
	@$(call install_missing,$(PACKAGE_PACKAGES))

windows-deps:
	@$(call install_missing,$(WINDOWS_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The main window; make run PORT=/dev/ttyUSB0 puts that port in the port box.
run: build
	$(BUILD)/bin/tarvolen $(if $(PORT),--port $(PORT))

# The main window on a simulated instrument: make demo [DEVICE=vortex]
demo: build
	./scripts/demo.sh $(BUILD)/bin $(or $(DEVICE),electromag)

# The user guide's pictures, which the README shows too: each in a real
# window under Xvfb on a laptop's 1366×768 screen, on a simulated meter; the
# chart after five minutes of continuous reading, the search of the loop
# while it runs.
GUIDE_PICTURES = docs/guide/pictures
shot = xvfb-run -a -s "-screen 0 1366x768x24" $(BUILD)/bin/tarvolen-screenshot $(GUIDE_PICTURES)/$(1).png $(2)
# The same on the smallest screen the window is made for, 1280×720.
small_shot = xvfb-run -a -s "-screen 0 1280x720x24" $(BUILD)/bin/tarvolen-screenshot $(GUIDE_PICTURES)/$(1).png $(2)
screenshots: build shot-deps
	$(call shot,electromag_user,electromag)
	$(call shot,electromag_service,electromag service)
	$(call shot,vortex_user,vortex)
	$(call shot,vortex_service,vortex service)
	$(call shot,monitor_chart,electromag monitor)
	$(call shot,config_compare,electromag compare)
	$(call shot,connect_progress,electromag connect)
	$(call shot,loop_test,electromag loop)
	$(call shot,current_trim,electromag trim)
	$(call small_shot,current_trim_end,electromag trim-end)
	$(call small_shot,connection_log_folded,electromag folded-log)
	$(call shot,journal_window,electromag journal)
	$(call shot,loop_search,electromag multidrop)
	$(call shot,generic_service,generic service)

# The Debian package, $(BUILD)/tarvolen_<version>_<arch>.deb; install it with
# sudo apt-get install ./$(BUILD)/tarvolen_*.deb
package: build package-deps
	cd $(BUILD) && cpack -G DEB

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARVOLEN_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/tarvolen-bench

# Each fuzz target for FUZZ_SECONDS seconds; any crash fails. A target starts
# from its seeds in fuzz/seeds/<target> (the layout loader also from the shipped
# layout file) and uses fuzz/<target>.dict when there is one.
fuzz: deps fuzz-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLEN_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/logs; \
	mkdir -p $(FUZZ_BUILD)/corpus/fuzz_load_spec; \
	cp resources/devices/hart_commands.json $(FUZZ_BUILD)/corpus/fuzz_load_spec/shipped.json; \
	for t in $(FUZZ_BUILD)/bin/fuzz_*; do \
	  name=$$(basename $$t); mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  seeds=$$( [ -d fuzz/seeds/$$name ] && echo fuzz/seeds/$$name || true ); \
	  dict=$$( [ -f fuzz/$$name.dict ] && echo -dict=fuzz/$$name.dict || true ); \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$dict $(FUZZ_BUILD)/corpus/$$name $$seeds \
	    >/dev/null 2>$(FUZZ_BUILD)/logs/$$name.log || { tail -40 $(FUZZ_BUILD)/logs/$$name.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' $(FUZZ_BUILD)/logs/$$name.log || true; \
	done

# Every source file of the program and the simulator compiled for Windows by
# the MinGW-w64 cross compiler, syntax only (nothing is linked), against this
# machine's Qt headers: the compiler defines _WIN32, so Qt's headers and the
# code take their Windows branches (Q_OS_WIN). It proves that no POSIX header
# or call is left outside the platform files; Qt's feature settings remain
# those of the Linux build.
# The project's version, as CMakeLists.txt gives it to the program.
VERSION := $(shell grep -o 'tarvolen VERSION [0-9.]*' CMakeLists.txt | cut -d ' ' -f 3)

windows-check: deps windows-deps
	@echo "== syntax check for Windows ($(WINDOWS_CXX))"
	@find src sim -name '*.cpp' | sort | xargs -P $(JOBS) -I{} sh -c ' \
	  $(WINDOWS_CXX) -std=c++17 -fsyntax-only -Wall -Wextra -Isrc -Isim -DTARVOLEN_VERSION=\"$(VERSION)\" \
	    $(foreach m,. QtCore QtGui QtWidgets QtNetwork QtSerialPort QtCharts,-isystem $(QT_HEADERS)/$(m)) {} \
	  || { echo "windows-check: {} does not compile for Windows"; exit 1; }'
	@echo "windows-check: every source file compiles for Windows"

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
