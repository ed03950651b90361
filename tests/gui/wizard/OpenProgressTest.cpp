#include "WizardTestSupport.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/PageCheck.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace cartolin;
using namespace cartolin::test;

namespace {

// Slows the check of every page, as on a database of gigabytes, while it lives.
struct SlowPageCheck {
    explicit SlowPageCheck(std::chrono::milliseconds pause)
    {
        setBeforePageCheck([pause] { std::this_thread::sleep_for(pause); });
    }
    ~SlowPageCheck() { setBeforePageCheck({}); }
};

QProgressDialog* shownProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(window); progress && progress->isVisible())
            return progress;
    return nullptr;
}

} // namespace

// An open that takes more than a moment shows its progress in a dialog with the program's title,
// over the window and modal, and the program keeps answering meanwhile: a timer keeps firing.
TEST_F(WizardTest, ASlowCheckOfTheDatabaseShowsProgressAndTheProgramKeepsAnswering)
{
    start();
    int ticks = 0;
    QString title;
    bool modal = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (const QProgressDialog* progress = shownProgress()) {
            title = progress->windowTitle();
            modal = progress->windowModality() == Qt::ApplicationModal;
        }
    });
    watch.start(50);
    {
        const SlowPageCheck slow(std::chrono::milliseconds(1500));
        nextOnType();
    }
    watch.stop();

    EXPECT_EQ(title, applicationTitle());
    EXPECT_TRUE(modal);
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(shownProgress(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
}

// A quick open shows nothing.
TEST_F(WizardTest, AQuickOpenShowsNoProgress)
{
    start();
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || shownProgress(); });
    watch.start(10);
    nextOnType();
    watch.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
}
