# CPU of the running main window (offscreen, simulated pad): a plain program,
# since it measures a whole process over seconds rather than a function.
add_executable(bench_app_cpu ${CMAKE_CURRENT_LIST_DIR}/bench_app_cpu.cpp)
target_link_libraries(bench_app_cpu PRIVATE lumora_app Qt6::Test)
# The floor beside it: a bare widget repainting the preview's area at the
# preview's pace (bench/app_cpu.sh prints the ratio).
add_executable(bench_floor ${CMAKE_CURRENT_LIST_DIR}/bench_floor.cpp)
target_link_libraries(bench_floor PRIVATE lumora_window Qt6::Test)
