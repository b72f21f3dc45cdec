/*
 * Runs every gtest test with a QApplication alive, after plat::ForbidRealIo.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/real_io_guard.h"

int main(int argc, char** argv) {
  plat::ForbidRealIo();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
