// Shared main of the test binaries: a Qt application object (a widget one for GUI
// tests), then GoogleTest. Database connections are closed before Qt goes away.
#include "data/connection.h"

#include <gtest/gtest.h>

#ifdef ZPX_TEST_GUI
#include "gui_fixtures.h"

#include <QApplication>
using TestApp = QApplication;

namespace {
// A wait for a window that never came ends with its test.
class StopWaitsAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { zpx::test::stopPendingWaits(); }
};
} // namespace
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a display, also while ctest lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApp app(argc, argv);
#ifdef ZPX_TEST_GUI
    ::testing::UnitTest::GetInstance()->listeners().Append(new StopWaitsAtTestEnd);
#endif
    const int rc = RUN_ALL_TESTS();
    zpx::gCNT.reset();
    return rc;
}
