// The window's texts during a backlog: painted in batches, and not at all while minimised.
#include "shell/displaythrottle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the Paint events the label receives. It returns false so that painting still happens.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Processes events until the time has passed. Each call is capped at 5 ms so that the throttle's
// timer can fire between calls.
void PumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

constexpr int IntervalMs = 100;

TEST(DisplayThrottle, TextsReachTheirLabelsInBatchesAndNotWhileMinimised) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("start"), &window);
    window.resize(300, 100);
    window.show();
    PumpFor(50);
    TDisplayThrottle throttle(&window, IntervalMs);
    PaintCounter counter(label);

    // A record's status many times a second, the messages let run after each as the loop does.
    QElapsedTimer elapsed;
    elapsed.start();
    // There are 3000 updates, with events processed after each. The bound allows one paint per 100
    // ms interval plus two, so a run of one second allows at most 12 paints, while only the last
    // text has to arrive.
    for (int i = 0; i < 3000; ++i) {
        throttle.SetText(label, QStringLiteral("record %1").arg(i));
        QCoreApplication::processEvents();
    }
    PumpFor(2 * IntervalMs);
    EXPECT_EQ(label->text(), QStringLiteral("record 2999"));
    EXPECT_LE(counter.Paints, elapsed.elapsed() / IntervalMs + 2) << "at most one paint a batch";

    // While the window is minimised, no paint happens and the label keeps "record 2999". After
    // showNormal, the last waiting text arrives, and Flush applies a new text at once.
    window.showMinimized();
    PumpFor(50);
    counter.Paints = 0;
    for (int i = 0; i < 50; ++i) {
        throttle.SetText(label, QStringLiteral("minimised %1").arg(i));
        PumpFor(10);
    }
    PumpFor(3 * IntervalMs);
    EXPECT_EQ(counter.Paints, 0);
    EXPECT_EQ(label->text(), QStringLiteral("record 2999")) << "nothing reaches a minimised window";

    window.showNormal();
    PumpFor(3 * IntervalMs);
    EXPECT_EQ(label->text(), QStringLiteral("minimised 49")) << "what waited comes when shown";

    throttle.SetText(label, QStringLiteral("at once"));
    throttle.Flush();
    EXPECT_EQ(label->text(), QStringLiteral("at once"));
}

} // namespace
