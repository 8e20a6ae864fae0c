#pragma once

#include "logging/zLoggerBase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>

#include <cstdio>
#include <functional>

// Whether a view also writes its lines to standard error.
enum class TLogEcho { None, StandardError };

// The lines of one log kind in a read-only text list of the window. The normal log's view
// also writes them to standard error at once, so an unattended run can be followed without
// the window. The list itself gets its lines in batches (Flush), since appending and painting
// line by line would cost more than the work it shows.
class PlainTextLogView final : public ILogView {
public:
    explicit PlainTextLogView(QPlainTextEdit* list, TLogEcho echo = TLogEcho::None,
                              std::function<void()> onPending = {})
        : FList(list), FEcho(echo), FOnPending(std::move(onPending)) {}

    void AddLine(const QString& text) override {
        // A text's own CR LF breaks become line breaks of the list (a lone CR would show as
        // an extra empty line).
        const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (FList) {
            FPending.append(shown);
            FPendingLines += int(shown.count(QLatin1Char('\n'))) + 1;
            if (FOnPending)
                FOnPending();
            else
                Flush();
        }
        if (FEcho == TLogEcho::StandardError) {
            std::fprintf(stderr, "%s\n", shown.toUtf8().constData());
            std::fflush(stderr);
        }
    }

    // Appends the waiting lines to the list.
    void Flush() {
        if (!FList || FPending.isEmpty())
            return;
        FList->appendPlainText(FPending.join(QLatin1Char('\n')));
        FPending.clear();
        FPendingLines = 0;
        // Appending a long line scrolls sideways; the stamps at the left stay in view.
        FList->horizontalScrollBar()->setValue(0);
    }

    int LineCount() const override {
        if (!FList)
            return 0;
        const int shown = FList->document()->isEmpty() ? 0 : FList->document()->blockCount();
        return shown + FPendingLines;
    }

    void DeleteFirstLines(int count) override {
        if (!FList || count <= 0)
            return;
        if (count >= LineCount()) {
            FList->clear();
            FPending.clear();
            FPendingLines = 0;
            return;
        }
        Flush();
        QTextCursor cursor(FList->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
        cursor.removeSelectedText();
    }

private:
    QPointer<QPlainTextEdit> FList;
    TLogEcho FEcho;
    std::function<void()> FOnPending;
    QStringList FPending;
    int FPendingLines = 0;
};

// A label of the window that shows the full name of a log's current file.
class LabelLogCaption final : public ILogLabel {
public:
    explicit LabelLogCaption(QLabel* label) : FLabel(label) {}
    void SetCaption(const QString& text) override {
        if (FLabel)
            FLabel->setText(text);
    }

private:
    QPointer<QLabel> FLabel;
};
