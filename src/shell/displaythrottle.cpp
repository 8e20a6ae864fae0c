// Painting the window's changing texts in batches.
#include "displaythrottle.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

TDisplayThrottle::TDisplayThrottle(QWidget* window, int intervalMs)
    : QObject(window), FWindow(window) {
    // Single-shot: the first waiting change starts the timer and later ones leave it running, so a
    // flush comes at most one interval after the first change and later changes do not postpone
    // it.
    FTimer.setSingleShot(true);
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TDisplayThrottle::TimerFlush);
    window->installEventFilter(this);
}

void TDisplayThrottle::SetText(QLabel* label, const QString& text) {
    // Keyed by label: a second text for the same label before the flush replaces the first, so
    // only the latest one is painted.
    FTexts.insert(label, {label, text});
    Schedule();
}

void TDisplayThrottle::AddFlush(std::function<void()> flush) {
    FFlushes.push_back(std::move(flush));
}

void TDisplayThrottle::Schedule() {
    if (!FTimer.isActive())
        FTimer.start();
}

void TDisplayThrottle::Flush() {
    FTimer.stop();
    // The waiting texts are taken out before any label is set, so a SetText made by a flush
    // callback waits for the next flush.
    const QHash<QLabel*, TWaitingText> texts = std::exchange(FTexts, {});
    for (const TWaitingText& waiting : texts) {
        if (waiting.Label && waiting.Label->text() != waiting.Text)
            waiting.Label->setText(waiting.Text);
    }
    for (const auto& flush : FFlushes)
        flush();
}

// A minimised window paints nothing: what waits stays until it is shown again.
void TDisplayThrottle::TimerFlush() {
    if (FWindow && FWindow->isMinimized())
        return;
    Flush();
}

bool TDisplayThrottle::eventFilter(QObject* watched, QEvent* e) {
    // Leaving the minimised state schedules a flush to paint whatever waited meanwhile.
    if (watched == FWindow && e->type() == QEvent::WindowStateChange && !FWindow->isMinimized())
        Schedule();
    return QObject::eventFilter(watched, e);
}
