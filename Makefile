# make run   builds and starts the controller on the simulated bus
# make test  builds and runs every test
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKEARGS ?=
PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev

.PHONY: run test build deps clean

run: build
	./$(BUILD)/torvex

test: deps
	cmake -S . -B $(BUILD) $(CMAKEARGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) $(CMAKEARGS)
	cmake --build $(BUILD) -j $(JOBS) --target torvex

# Installs what a fresh Debian machine lacks (needs root or sudo).
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -q && $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

clean:
	rm -rf $(BUILD)
