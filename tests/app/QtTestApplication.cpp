// One QApplication for the whole test program, made before the first test and gone after the
// last (never during static destruction). Offscreen unless the caller chose a platform.
#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <memory>

namespace {
class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Some tests load web pages, here or in the web helper they start: no sandbox (tests may run
        // as root), no GPU, no background traffic, unless the caller chose otherwise.
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking", 0);
#ifdef SIGNALCAST_TEST_WEB_ENGINE
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "signalcast-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}  // namespace

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
    return QTest::qWaitFor(pred, static_cast<int>(bound.count()));
}
