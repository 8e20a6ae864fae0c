#pragma once

#include "logging/zLogger.h"

#include <QPlainTextEdit>
#include <QPointer>

// The lines of one log kind shown in a read-only text list of the window.
class PlainTextLogView final : public ILogView {
public:
    explicit PlainTextLogView(QPlainTextEdit* list) : FList(list) {}
    void AddLine(const QString& line) override {
        if (FList)
            FList->appendPlainText(line);
    }

private:
    QPointer<QPlainTextEdit> FList;
};
