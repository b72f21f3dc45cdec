# Presets: ApplyPreset's round trip through a real bus to the last report at
# the simulated pad, and reading a file of 100 presets (run under
# dbus-run-session).
add_executable(bench_presets ${CMAKE_CURRENT_LIST_DIR}/presets_bench.cpp)
target_link_libraries(bench_presets PRIVATE lumora_app Qt6::Test Qt6::DBus)
