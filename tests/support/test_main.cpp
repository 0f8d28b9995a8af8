// Shared main of the test binaries: a Qt application object (a widget one for GUI
// tests), then GoogleTest. Database connections are closed before Qt goes away.
#include "data/connection.h"

#include <gtest/gtest.h>

#ifdef ZPX_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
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
    const int rc = RUN_ALL_TESTS();
    zpx::gCNT.reset();
    return rc;
}
