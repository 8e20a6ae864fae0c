// The log pages of the main window as views the loggers write into.
#pragma once

#include "logging/zLoggerBase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
            FPending.append(shown.split(QLatin1Char('\n')));
            if (FOnPending)
                FOnPending();
            else
                Flush();
        }
        if (FEcho == TLogEcho::StandardError) {
            const QByteArray line = shown.toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            std::fflush(stderr);
        }
    }

    // Appends the waiting lines to the list.
    void Flush() {
        if (!FList || FPending.isEmpty())
            return;
        FList->appendPlainText(FPending.join(QLatin1Char('\n')));
        FPending.clear();
        // Appending a long line scrolls sideways; the stamps at the left stay in view.
        FList->horizontalScrollBar()->setValue(0);
    }

    int LineCount() const override { return ShownLines() + int(FPending.size()); }

    // The oldest lines go first from the list, then from those still waiting; no line is
    // laid out for it.
    void DeleteFirstLines(int count) override {
        if (!FList || count <= 0)
            return;
        const int shown = ShownLines();
        if (count >= shown) {
            if (shown > 0)
                FList->clear();
            FPending.erase(FPending.begin(),
                           FPending.begin() + qMin<qsizetype>(count - shown, FPending.size()));
            return;
        }
        QTextCursor cursor(FList->document());
        cursor.setPosition(FList->document()->findBlockByNumber(count).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

private:
    QPointer<QPlainTextEdit> FList;
    TLogEcho FEcho;
    int ShownLines() const {
        if (!FList || FList->document()->isEmpty())
            return 0;
        return FList->document()->blockCount();
    }

    std::function<void()> FOnPending;
    QStringList FPending; // lines not in the list yet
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
