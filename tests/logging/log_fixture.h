// Helpers of the logger tests.
#pragma once

#include "logging/zLoggerBase.h"
#include "manual_clock.h"
#include "temp_folder.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A view that keeps its lines in a list; a text with CR LF counts as several lines, as it
// does in the window's text list.
class FakeLogView final : public ILogView {
public:
    void AddLine(const QString& text) override { Lines += text.split(QStringLiteral("\r\n")); }
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    void DeleteFirstLines(int count) override { Lines.remove(0, qMin(count, LineCount())); }

    QStringList Lines;
};

class FakeLogLabel final : public ILogLabel {
public:
    void SetCaption(const QString& text) override { Caption = text; }
    QString Caption;
};

// A log folder in a temporary folder and a clock standing at Monday 15 January 2024,
// 13:45:02, as in the examples of the log names.
class LogFolderTest : public ::testing::Test {
protected:
    static inline const QString Stamp = QStringLiteral("[Mon 15Jan2024 13:45:02]");
    static inline const QString Rule43 = QString(43, QLatin1Char('_'));

    QString ProgramFolder() const { return FTemp.FilePath(QStringLiteral("program")); }
    QString LogFolder() const { return FTemp.FilePath(QStringLiteral("Logs")) + QLatin1Char('/'); }

    // The log folder's files whose names match the pattern, sorted.
    QStringList Files(const QString& pattern = QStringLiteral("*")) const {
        return QDir(LogFolder()).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Writes a file into the log folder.
    void MakeFile(const QString& name, const QByteArray& bytes) const {
        FTemp.Write(QStringLiteral("Logs/") + name, bytes);
    }
    // A file's lines (CR LF ends every line).
    QStringList Lines(const QString& name) const {
        QStringList lines = QString::fromUtf8(FTemp.Read(QStringLiteral("Logs/") + name))
                                .split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The lines after the first title block (which the multi-file logger ends with an empty
    // line, the single-file logger with a second rule).
    QStringList Body(const QString& name) const {
        const QStringList lines = Lines(name);
        const qsizetype start = lines.indexOf(QStringLiteral("Log Session Start Information:"));
        return start < 0 ? lines : lines.mid(start + 7);
    }

    TempFolder FTemp;
    ManualClock FClock{1000, QDateTime(QDate(2024, 1, 15), QTime(13, 45, 2))};
    platform::ScopedClock FClockScope{FClock};
};
