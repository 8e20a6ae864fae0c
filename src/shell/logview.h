#pragma once

#include "logging/zLoggerBase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>

#include <cstdio>

// Whether a view also writes its lines to standard error.
enum class TLogEcho { None, StandardError };

// The lines of one log kind in a read-only text list of the window. The normal log's view
// also writes them to standard error, so an unattended run can be followed without the
// window.
class PlainTextLogView final : public ILogView {
public:
    explicit PlainTextLogView(QPlainTextEdit* list, TLogEcho echo = TLogEcho::None)
        : FList(list), FEcho(echo) {}

    void AddLine(const QString& text) override {
        // A text's own CR LF breaks become line breaks of the list (a lone CR would show as
        // an extra empty line).
        const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (FList) {
            FList->appendPlainText(shown);
            // Appending a long line scrolls sideways; the stamps at the left stay in view.
            FList->horizontalScrollBar()->setValue(0);
        }
        if (FEcho == TLogEcho::StandardError) {
            std::fprintf(stderr, "%s\n", shown.toUtf8().constData());
            std::fflush(stderr);
        }
    }

    int LineCount() const override {
        if (!FList || FList->document()->isEmpty())
            return 0;
        return FList->document()->blockCount();
    }

    void DeleteFirstLines(int count) override {
        if (!FList || count <= 0)
            return;
        QTextCursor cursor(FList->document());
        cursor.movePosition(QTextCursor::Start);
        // Fewer lines than asked for: all of them go.
        if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count))
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

private:
    QPointer<QPlainTextEdit> FList;
    TLogEcho FEcho;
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
