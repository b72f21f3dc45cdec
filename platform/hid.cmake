# HID access layer: the hidraw backend (sysfs + /dev/hidrawN), its report
# descriptor parser, the reader's wake event, and the simulated pad used by
# the tests, the demo program and the end-to-end tests.
add_library(lumora_platform_hid STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/wake_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/hid_descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/hid_hidraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/hid_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pad_firmware.cpp
)
target_link_libraries(lumora_platform_hid PUBLIC lumora_platform)
