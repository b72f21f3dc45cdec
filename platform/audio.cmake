# Peak meter of the default audio output: the sound-server backend (libpulse,
# also served by PipeWire) and the scripted meter used by tests and the demo.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMORA_LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
add_library(lumora_platform_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_meter.h
  ${CMAKE_CURRENT_LIST_DIR}/sim_audio.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/audio_pulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/audio_sim.cpp
)
target_link_libraries(lumora_platform_audio PUBLIC lumora_platform PRIVATE PkgConfig::LUMORA_LIBPULSE)
