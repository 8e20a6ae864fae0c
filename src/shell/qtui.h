// Dialogs and the screen cursor through Qt Widgets.
#pragma once

#include "platform/ui.h"

// Dialogs and the screen cursor through Qt Widgets. Without a display (the offscreen
// platform) it behaves as the console one: texts to standard error, questions answered so
// that the program goes on.
class QtUserInterface final : public platform::IUserInterface {
public:
    bool AskYesNo(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void SetCursor(Cursor cursor) override;
    void RestoreCursor() override;
};

// True when no one can answer a dialog (no display).
bool IsUnattended();
