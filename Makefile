# `make EXE=<name>` builds the optimised engine through the CMake build and leaves the program as <name>
# (relative to this folder, or an absolute path), the way distributed testing frameworks build engines.
# `make` alone leaves it as ./mivo. CC, CXX and EVALFILE may be passed: CXX picks the compiler when it names
# one that exists, EVALFILE names a net file to build into the program instead of the shipped one (a name
# that is no file is passed over), CC is not used.
EXE ?= mivo
CXX ?= g++

compiler := $(shell command -v $(CXX) 2>/dev/null)
build_dir := build-make$(if $(compiler),-$(notdir $(compiler)))
cmake_compiler := $(if $(compiler),-DCMAKE_CXX_COMPILER=$(compiler))
cmake_net := -DMIVO_EMBEDDED_NET=$(if $(wildcard $(EVALFILE)),$(abspath $(EVALFILE)))

.PHONY: all clean FORCE
all: $(EXE)

$(EXE): FORCE
	cmake -S . -B $(build_dir) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(cmake_compiler) $(cmake_net)
	cmake --build $(build_dir) --target mivo -j2
	mkdir -p "$(dir $(EXE))"
	cp $(build_dir)/mivo "$(EXE)"

clean:
	rm -rf build-make build-make-*
FORCE:
