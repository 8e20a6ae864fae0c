#include "qtmessages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {

// The one message handler of the process points here while a log takes Qt's messages.
TQtMessageLog* ActiveLog = nullptr;
QtMessageHandler PreviousHandler = nullptr;

QString Kind(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("debug");
    case QtInfoMsg:
        return QStringLiteral("info");
    case QtWarningMsg:
        return QStringLiteral("warning");
    case QtCriticalMsg:
        return QStringLiteral("critical");
    case QtFatalMsg:
        break;
    }
    return QStringLiteral("fatal");
}

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

TQtMessageLog::TQtMessageLog(std::function<void(const QString&)> write) : FWrite(std::move(write)) {
    const QtMessageHandler previous = qInstallMessageHandler(&TQtMessageLog::Handler);
    // A second log in the same process takes over; the way out stays the original one.
    FPrevious = previous == &TQtMessageLog::Handler ? PreviousHandler : previous;
    PreviousHandler = FPrevious;
    TQtMessageLog* const holder = ActiveLog;
    ActiveLog = this;
    if (holder && FWrite) {
        FSeen = holder->FSeen;
        for (const QString& line : std::exchange(holder->FHeld, {}))
            WriteLine(line);
    }
}

TQtMessageLog::~TQtMessageLog() {
    for (const QString& line : FHeld)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (ActiveLog == this) {
        qInstallMessageHandler(FPrevious);
        ActiveLog = nullptr;
        PreviousHandler = nullptr;
    }
}

QString TQtMessageLog::LineFor(QtMsgType type, const QString& text) {
    const QString key = Kind(type) + QLatin1Char(' ') + text;
    if (FSeen.contains(key))
        return QString();
    if (FSeen.size() >= MaxDistinctTexts) {
        if (FFull)
            return QString();
        FFull = true;
        return QStringLiteral("<Qt messages>: more than %1 different messages; further ones are "
                              "not logged")
            .arg(MaxDistinctTexts);
    }
    FSeen.insert(key);
    return QStringLiteral("<Qt %1>: %2").arg(Kind(type), text);
}

void TQtMessageLog::Write(QtMsgType type, const QString& text) {
    const QString line = LineFor(type, text);
    if (line.isEmpty())
        return;
    if (!FWrite) {
        FHeld.append(line);
        return;
    }
    WriteLine(line);
}

void TQtMessageLog::WriteLine(const QString& line) {
    FWriting = true;
    try {
        FWrite(line);
    } catch (...) {
        // A log that cannot take the line loses it; Qt's caller must not see an exception.
    }
    FWriting = false;
}

void TQtMessageLog::Handler(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    TQtMessageLog* log = ActiveLog;
    if (type == QtFatalMsg || !log || (OnMainThread() && log->FWriting)) {
        if (PreviousHandler)
            PreviousHandler(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    if (OnMainThread()) {
        log->Write(type, text);
        return;
    }
    // The log belongs to the main thread; the line waits for it. A log gone by then takes
    // nothing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [type, text] {
            if (ActiveLog)
                ActiveLog->Write(type, text);
        },
        Qt::QueuedConnection);
}
