// The dialog seam: the console answers (standard error) and the installed implementation.
#include "ui.h"

#include <cstdio>

namespace platform {

namespace {
IUserInterface* GCurrentUi = nullptr;

ConsoleUserInterface& TheConsoleUi() {
    static ConsoleUserInterface ui;
    return ui;
}

// The family's texts separate their lines with CR, which a terminal does not show as a line
// break.
void WriteToStdErr(const QString& prefix, const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "%s%s\n", qPrintable(prefix), qPrintable(lines));
    std::fflush(stderr);
}
} // namespace

bool ConsoleUserInterface::AskYesNo(const QString& text) {
    WriteToStdErr(QStringLiteral("Question (answered Yes): "), text);
    return true;
}

void ConsoleUserInterface::ShowMessage(const QString& text) {
    WriteToStdErr(QString(), text);
}

IUserInterface& UserInterface() {
    return GCurrentUi ? *GCurrentUi : TheConsoleUi();
}

ScopedUserInterface::ScopedUserInterface(IUserInterface& ui) : ScopedOverride(GCurrentUi, ui) {}

CursorGuard::CursorGuard(IUserInterface::Cursor cursor) {
    UserInterface().SetCursor(cursor);
}

CursorGuard::~CursorGuard() {
    UserInterface().RestoreCursor();
}

} // namespace platform
