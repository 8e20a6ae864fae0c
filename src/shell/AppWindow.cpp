// The application's own window on the message bus.
#include "AppWindow.h"

#include "config/zSharStr.h"

#include <QGuiApplication>

#include <cstdio>

TApplicationWindow::TApplicationWindow(platform::MessageBus& bus)
    : FWindow(bus, QString::fromLatin1(ClassName), &FReceiver) {}

TApplicationWindow::~TApplicationWindow() {
    // Clears the application's handle only if it still belongs to this window, so a handle that
    // another window has taken since is left alone.
    if (GlbApplicationHandle == FWindow.Handle())
        GlbApplicationHandle = 0;
}

bool TApplicationWindow::Open(QString& error) {
    if (!FWindow.Open(QGuiApplication::applicationDisplayName(), error))
        return false;
    GlbApplicationHandle = FWindow.Handle();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The caption follows later title changes. The connection's context is FReceiver, so it
        // ends when the receiver is destroyed.
        QObject::connect(app, &QGuiApplication::applicationDisplayNameChanged, &FReceiver, [this] {
            QString captionError;
            if (!FWindow.SetCaption(QGuiApplication::applicationDisplayName(), captionError))
                std::fprintf(stderr, "%s\n", qPrintable(captionError));
        });
    }
    return true;
}
