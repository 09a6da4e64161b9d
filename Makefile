# `make EXE=<name>` builds the optimised engine through the CMake build and leaves the program as <name>
# (relative to this folder, or an absolute path), the way distributed testing frameworks build engines.
# `make` alone leaves it as ./mivo. CC, CXX and EVALFILE may be passed: CXX picks the compiler when it names
# one that exists, the others are not used (the neural evaluation's net is built in, and the search does not use
# it yet).
EXE ?= mivo
CXX ?= g++

compiler := $(shell command -v $(CXX) 2>/dev/null)
build_dir := build-make$(if $(compiler),-$(notdir $(compiler)))
cmake_compiler := $(if $(compiler),-DCMAKE_CXX_COMPILER=$(compiler))

.PHONY: all clean FORCE
all: $(EXE)

$(EXE): FORCE
	cmake -S . -B $(build_dir) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(cmake_compiler)
	cmake --build $(build_dir) --target mivo -j2
	mkdir -p "$(dir $(EXE))"
	cp $(build_dir)/mivo "$(EXE)"

clean:
	rm -rf build-make build-make-*
FORCE:
