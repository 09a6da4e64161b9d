# The net file built into the program (read by CMakeLists.txt and fuzz/CMakeLists.txt).
set(MIVO_SHIPPED_NET_NAME mivo-gen3-30m-256x8.nnue)
