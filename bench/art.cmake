# Skin image decoding: the cost that the controls avoid by keeping each
# decoded image (controls/skin_images.cpp).
add_executable(bench_art ${CMAKE_CURRENT_LIST_DIR}/art_bench.cpp)
target_link_libraries(bench_art PRIVATE benchmark::benchmark lumora_resources Qt6::Widgets)
