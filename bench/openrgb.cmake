# An effect engine streaming Direct colours through the OpenRGB SDK server:
# reports a second to the simulated pad, the window thread's CPU, the longest
# event-loop stall (a plain program: it measures over seconds).
add_executable(bench_openrgb_stream ${CMAKE_CURRENT_LIST_DIR}/bench_openrgb_stream.cpp)
target_link_libraries(bench_openrgb_stream PRIVATE lumora_app Qt6::Test)
