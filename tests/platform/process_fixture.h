// Helpers of the process tests.
#pragma once

#include "temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (const QString& item : list)
        *os << '<' << item.toStdString() << '>';
    *os << ']';
}

// Lets the event loop run until the condition holds or the time is up; the condition's last
// answer.
template <typename Pred> bool WaitUntil(Pred pred, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

// The bus folder of this test program and of the processes it starts. The default bus is
// made once per process, so every test of the program shares this folder.
inline QString TestBusFolder() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavl-bus-XXXXXX"));
    static const bool set = [] {
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return qputenv("VYX_BUS_DIR", folder.path().toUtf8());
    }();
    Q_UNUSED(set);
    return folder.path();
}

// This test program's command line as it was started (the test main hands a shortened one
// to the application object).
inline QStringList StartedArguments() {
    QStringList arguments;
    for (const std::string& argument : ::testing::internal::GetArgvs())
        arguments << QString::fromLocal8Bit(argument);
    return arguments;
}

// The lines of a text file; an empty list when it does not exist.
inline QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A shell script that writes its name and arguments, one a line, into `out` (complete or not
// at all) and ends.
inline QString WriteArgumentScript(const TempFolder& temp, const QString& name,
                                   const QString& out) {
    const QString path =
        temp.Write(name, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1.tmp' && "
                                        "mv '%1.tmp' '%1'\n")
                             .arg(out)
                             .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
