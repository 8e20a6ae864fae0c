// The window's texts during a backlog, painted in batches.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QLabel;
class QWidget;

// The window's texts during a backlog: a record's status, caller and statistics change many
// times a second, but painting them is what costs. Texts wait here and reach their labels at
// most once per interval, and not at all while the window is minimised (they come when it is
// shown again); the log files and standard error do not wait.
class TDisplayThrottle : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 250;

    explicit TDisplayThrottle(QWidget* window, int intervalMs = DefaultIntervalMs);

    // The label shows the text at the next flush.
    void SetText(QLabel* label, const QString& text);
    // Something else (a log list) has waiting changes: its flush runs at the next flush.
    void AddFlush(std::function<void()> flush);
    void Schedule();
    // Applies everything that waits, now (also while minimised).
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TimerFlush();

    QPointer<QWidget> FWindow;
    QTimer FTimer;
    struct TWaitingText {
        QPointer<QLabel> Label; // a label gone meanwhile gets nothing
        QString Text;
    };
    QHash<QLabel*, TWaitingText> FTexts;
    std::vector<std::function<void()>> FFlushes;
};
