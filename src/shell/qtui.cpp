// Dialogs and the cursor through Qt Widgets; unattended answers without a display.
#include "qtui.h"
#include "modal.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>

// Qt's offscreen and minimal platforms show no screen, so a dialog there would wait forever for an
// answer.
bool IsUnattended() {
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

bool QtUserInterface::AskYesNo(const QString& text) {
    if (IsUnattended())
        return platform::ConsoleUserInterface().AskYesNo(text);
    // Any result other than Yes, a box closed another way included, gives false.
    return QMessageBox::warning(nullptr, QGuiApplication::applicationDisplayName(), text,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtUserInterface::ShowMessage(const QString& text) {
    // The console gets the text in both modes; the box follows only when there is a display.
    platform::ConsoleUserInterface().ShowMessage(text);
    if (!IsUnattended())
        QMessageBox::information(nullptr, QGuiApplication::applicationDisplayName(), text);
}

void QtUserInterface::SetCursor(Cursor cursor) {
    // Override cursors stack: each call pushes one that a RestoreCursor call must pop.
    QGuiApplication::setOverrideCursor(cursor == Cursor::HourGlass ? Qt::WaitCursor
                                                                   : Qt::ArrowCursor);
}

void QtUserInterface::RestoreCursor() {
    QGuiApplication::restoreOverrideCursor();
}

void ShowModal(QDialog& dialog) {
    // open() returns at once, where exec() would block in its own loop.
    if (IsUnattended()) {
        dialog.open();
        return;
    }
    dialog.exec();
}
