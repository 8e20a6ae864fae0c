#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Qt's own messages (the window system's warnings and the like) would go to standard error,
// where an unattended handler's journal would drown in repeats. While one of these lives they
// go instead, each distinct text once, to the given writer (the error log) with a label:
// "<Qt warning>: " and the text. A message from another thread is handed to the main thread;
// one raised while a message is being written, and a fatal one, go the old way.
// Without a writer the lines are held: the next log made takes them over and writes them
// (the program's start holds Qt's messages until the window's error log exists); lines that
// nobody took go to standard error when the holder goes.
class TQtMessageLog {
public:
    // Distinct texts written; later new ones are dropped after one line that says so.
    static constexpr qsizetype MaxDistinctTexts = 200;

    explicit TQtMessageLog(std::function<void(const QString&)> write = {});
    ~TQtMessageLog();
    TQtMessageLog(const TQtMessageLog&) = delete;
    TQtMessageLog& operator=(const TQtMessageLog&) = delete;

    // The line for one message ("<Qt warning>: text"), or empty when it was written before.
    QString LineFor(QtMsgType type, const QString& text);
    void Write(QtMsgType type, const QString& text);

private:
    void WriteLine(const QString& line);
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    std::function<void(const QString&)> FWrite;
    QtMessageHandler FPrevious = nullptr;
    QSet<QString> FSeen;
    QStringList FHeld; // lines waiting for a writer
    bool FFull = false;
    bool FWriting = false;
};
