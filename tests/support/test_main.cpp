/*
 * Runs every gtest test without Qt, after plat::ForbidRealIo.
 */
#include <gtest/gtest.h>

#include "platform/real_io_guard.h"

int main(int argc, char** argv) {
  plat::ForbidRealIo();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
