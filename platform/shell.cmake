# Application-shell services: single instance, the system version, the
# signals that ask the process to end, and, on Qt, the link messages'
# cross-thread send and the program's logging categories.
add_library(lumora_platform_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/os_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/quit_signals.cpp
)
target_link_libraries(lumora_platform_shell PUBLIC lumora_platform)
add_library(lumora_platform_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt/qt_link_notify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/qt_link_notify.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/log_categories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/log_categories.h
)
target_link_libraries(lumora_platform_qt PUBLIC lumora_platform Qt6::Core)

# Who is at the other end of a loopback TCP connection (sock_diag).
add_library(lumora_platform_peer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/peer_credentials.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/peer_credentials_sock_diag.cpp
)
target_link_libraries(lumora_platform_peer PUBLIC lumora_platform)
