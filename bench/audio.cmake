# Peak meter costs on the UI thread (reads with audio, without a server and
# while the default output moves; activation toggle; making it); needs a
# sound server (tests/platform/audio/with_pulse_server.sh provides a private one).
add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp)
target_link_libraries(bench_audio PRIVATE benchmark::benchmark lumora_platform_audio)
