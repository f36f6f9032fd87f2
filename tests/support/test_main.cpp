// Test main: a Qt application on the offscreen platform, and fresh temporary
// configuration folders for every test.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshFoldersListener);
  return RUN_ALL_TESTS();
}
