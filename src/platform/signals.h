// The session-end notice from SIGTERM, SIGINT and SIGHUP.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// The session-end notice: SIGTERM, SIGINT and SIGHUP are turned into a signal of the event
// loop (through a self-pipe), so the handler logs and closes as on a Windows session end
// instead of dying mid-write. One object at a time; the default actions come back when it
// goes.
class SessionEndSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionEndSignals(QObject* parent = nullptr);
    ~SessionEndSignals() override;

    bool IsActive() const { return FNotifier != nullptr; }

signals:
    void SessionEnding(int signalNumber);

private:
    void ReadPipe();
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace platform
