# The window's responsiveness while the pad floods it with version reports:
# a plain program, since it measures the event loop over seconds.
add_executable(bench_version_flood ${CMAKE_CURRENT_LIST_DIR}/bench_version_flood.cpp)
target_link_libraries(bench_version_flood PRIVATE lumora_app Qt6::Test)
