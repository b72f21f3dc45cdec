# LED preview: the direct 360-arc ring against the table-built ring, and a
# whole paint of the preview widget.
add_executable(bench_led ${CMAKE_CURRENT_LIST_DIR}/bench_led.cpp)
target_link_libraries(bench_led PRIVATE benchmark::benchmark lumora_controls Qt6::Widgets)
