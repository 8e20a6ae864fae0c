// Modal dialogs and the screen cursor, behind a seam.
#pragma once

#include "seam.h"

#include <QString>

namespace platform {

// Modal dialogs and the screen cursor, behind a seam: the shell installs the Qt Widgets
// implementation, tests install scripted answers, and without either (no display, tools)
// the console implementation writes every text to standard error and answers so that the
// program goes on where that is safe.
class IUserInterface {
public:
    enum class Cursor { Default, HourGlass };

    virtual ~IUserInterface() = default;

    // A warning with Yes and No; true only for Yes.
    virtual bool AskYesNo(const QString& text) = 0;

    // A message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;

    // Sets the screen cursor until the matching RestoreCursor.
    virtual void SetCursor(Cursor cursor) = 0;
    virtual void RestoreCursor() = 0;
};

// Unattended: texts go to standard error, a Yes/No question is answered Yes.
class ConsoleUserInterface final : public IUserInterface {
public:
    bool AskYesNo(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void SetCursor(Cursor) override {}
    void RestoreCursor() override {}
};

IUserInterface& UserInterface();

// Installs an implementation for the life of the object, then puts the previous one back.
class ScopedUserInterface : public ScopedOverride<IUserInterface> {
public:
    explicit ScopedUserInterface(IUserInterface& ui);
};

// Sets a cursor and restores the previous one when it goes, also on an exception.
class CursorGuard {
public:
    explicit CursorGuard(IUserInterface::Cursor cursor);
    ~CursorGuard();
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};

} // namespace platform
