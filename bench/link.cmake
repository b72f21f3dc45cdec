# One poll of the device link (IsStillPresent + FindAndOpen, no pad) against a
# fake sysfs tree of 20 hidraw nodes.
add_executable(bench_poll ${CMAKE_CURRENT_LIST_DIR}/bench_poll.cpp)
target_link_libraries(bench_poll PRIVATE benchmark::benchmark lumora_link)
