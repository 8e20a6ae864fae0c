// The message-pumping wait, registered names and closing helpers.
#include "othrtns.h"

#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/ui.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <limits>

quint16 msgOpenData = 0;
quint16 msgCloseData = 0;
quint16 msgRefreshData = 0;

namespace {

constexpr int MinDelayMs = 5;
constexpr int WaitSliceMs = 5;

using platform::IUserInterface;

// The children as they are now; a child that message processing deletes during the walk
// reads as null instead of dangling.
QList<QPointer<QObject>> ChildrenOf(const QObject* owner) {
    QList<QPointer<QObject>> result;
    for (QObject* child : owner->children())
        result.append(QPointer<QObject>(child));
    return result;
}

} // namespace

void delayMilSecs(int ms) {
    const quint32 wanted = static_cast<quint32>(qMax(ms, MinDelayMs));
    quint32 start = platform::Clock().TickCount();
    for (;;) {
        platform::Clock().WaitForEventOrTimeout(WaitSliceMs);
        const quint32 now = platform::Clock().TickCount();
        if (now < start) // the counter wrapped: measure again from here
            start = now;
        if (now - start > wanted)
            return;
        QCoreApplication::processEvents();
    }
}

bool Caution(const QString& text) {
    const platform::CursorGuard cursor(IUserInterface::Cursor::Default);
    return platform::UserInterface().AskYesNo(text);
}

quint16 RegStr(const QString& name) {
    QString error;
    const quint32 id = platform::DefaultBus().RegisterMessage(name, error);
    if (id == 0) {
        std::fprintf(stderr, "Cannot register the message \"%s\": %s\n", qPrintable(name),
                     qPrintable(error));
        return 0;
    }
    // Registered messages live in 0xC000..0xFFFF; an id beyond would be truncated into the
    // range of another message.
    if (id > std::numeric_limits<quint16>::max()) {
        std::fprintf(stderr, "Cannot register the message \"%s\": id %u does not fit 16 bits\n",
                     qPrintable(name), id);
        return 0;
    }
    return static_cast<quint16>(id);
}

void RegisterDataSetMessages() {
    const QString exePath = QCoreApplication::applicationFilePath();
    msgOpenData = RegStr(exePath + QStringLiteral("OpenData"));
    msgCloseData = RegStr(exePath + QStringLiteral("CloseData"));
    msgRefreshData = RegStr(exePath + QStringLiteral("RefreshData"));
}

void CloseDataSet(IDataSet* dataSet) {
    if (!dataSet)
        return;
    try {
        if (!dataSet->Active())
            return;
        dataSet->Close();
        platform::PostMessage(QCoreApplication::instance(), msgCloseData, 0, 0);
    } catch (...) {
        // A dataset that fails to close stays as it is; closing the others goes on.
    }
    QCoreApplication::processEvents();
}

void CloseAllCompDataSet(QObject* component) {
    if (!component)
        return;
    const platform::CursorGuard cursor(IUserInterface::Cursor::HourGlass);
    for (const QPointer<QObject>& child : ChildrenOf(component)) {
        if (child.isNull())
            continue;
        if (auto* dataSet = dynamic_cast<IDataSet*>(child.data())) {
            try {
                CloseDataSet(dataSet);
            } catch (...) {
                // Errors while closing are ignored, as the walk must reach every dataset.
            }
        } else {
            CloseAllCompDataSet(child.data());
        }
    }
}

void CloseApplicationDataSet() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const platform::CursorGuard cursor(IUserInterface::Cursor::HourGlass);
    for (const QPointer<QObject>& child : ChildrenOf(app)) {
        if (!child.isNull())
            CloseAllCompDataSet(child.data());
    }
}
