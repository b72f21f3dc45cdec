# Control-event handlers of the main window: one message up to the write to
# the simulated pad (wheel pick, brightness move, mode change).
add_executable(bench_handlers ${CMAKE_CURRENT_LIST_DIR}/handlers_bench.cpp)
target_link_libraries(bench_handlers PRIVATE benchmark::benchmark lumora_app Qt6::Test)
