// Dialogs answered by the test.
#pragma once

#include "platform/ui.h"

#include <QList>
#include <QStringList>

#include <stdexcept>

// Dialogs answered by the test: records every message and question with the cursor shown at
// that moment; a question takes the next scripted answer (DefaultAnswer when none is left)
// or fails when told to; the cursor calls are kept as a stack.
class ScriptedUserInterface final : public platform::IUserInterface {
public:
    bool AskYesNo(const QString& text) override {
        Questions << text;
        CursorsSeenByDialogs << CurrentCursor();
        if (ThrowOnQuestion)
            throw std::runtime_error("the dialog failed");
        return Answers.isEmpty() ? DefaultAnswer : Answers.takeFirst();
    }
    void ShowMessage(const QString& text) override {
        Messages << text;
        CursorsSeenByDialogs << CurrentCursor();
    }
    void SetCursor(Cursor cursor) override { Cursors << cursor; }
    void RestoreCursor() override {
        if (!Cursors.isEmpty())
            Cursors.removeLast();
    }
    Cursor CurrentCursor() const { return Cursors.isEmpty() ? Cursor::Default : Cursors.last(); }

    QStringList Messages;
    QStringList Questions;
    QList<bool> Answers;
    bool DefaultAnswer = true;
    bool ThrowOnQuestion = false;
    QList<Cursor> Cursors;
    QList<Cursor> CursorsSeenByDialogs;
};
