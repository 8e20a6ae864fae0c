#include "ui.h"

#include <cstdio>

namespace platform {

namespace {
IUserInterface* GCurrentUi = nullptr;

ConsoleUserInterface& TheConsoleUi() {
    static ConsoleUserInterface ui;
    return ui;
}

void WriteToStdErr(const QString& prefix, const QString& text) {
    std::fprintf(stderr, "%s%s\n", qPrintable(prefix), qPrintable(text));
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
