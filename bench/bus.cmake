# The scripting interface through a real bus: SetColor's round trip to the
# simulated pad and a burst of 1,000 calls (run under dbus-run-session).
add_executable(bench_bus ${CMAKE_CURRENT_LIST_DIR}/bus_bench.cpp)
target_link_libraries(bench_bus PRIVATE lumora_app Qt6::Test Qt6::DBus)
