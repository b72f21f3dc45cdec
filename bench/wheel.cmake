# Paint cost of the colour wheel (330 wide anti-aliased arcs per paint, every
# drag move repaints) and of a slider.
add_executable(bench_wheel ${CMAKE_CURRENT_LIST_DIR}/bench_wheel.cpp)
target_link_libraries(bench_wheel PRIVATE benchmark::benchmark lumora_controls lumora_lighting Qt6::Widgets)
