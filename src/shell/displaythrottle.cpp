// Painting the window's changing texts in batches.
#include "displaythrottle.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

TDisplayThrottle::TDisplayThrottle(QWidget* window, int intervalMs)
    : QObject(window), FWindow(window) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TDisplayThrottle::TimerFlush);
    window->installEventFilter(this);
}

void TDisplayThrottle::SetText(QLabel* label, const QString& text) {
    if (!FLabels.contains(label))
        FLabels.insert(label, QPointer<QLabel>(label));
    FTexts.insert(label, text);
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
    const QHash<QLabel*, QString> texts = std::exchange(FTexts, {});
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (QLabel* label = FLabels.value(it.key()); label && label->text() != it.value())
            label->setText(it.value());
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
    if (watched == FWindow && e->type() == QEvent::WindowStateChange && !FWindow->isMinimized())
        Schedule();
    return QObject::eventFilter(watched, e);
}
