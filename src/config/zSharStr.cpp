// The shared project-variables block: its layout, reading, writing and its mutex.
#include "zSharStr.h"

#include "platform/bus.h"
#include "util/othrtns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

quint16 msgRefreshShareData = 0;
qint64 GlbApplicationHandle = 0;

namespace {

[[noreturn]] void Raise(const QString& text, const QString& reason) {
    // The message keeps the family's wording; the reason behind the number helps whoever
    // reads the standard error of an unattended run.
    std::fprintf(stderr, "%s (%s)\n", qPrintable(text), qPrintable(reason));
    std::fflush(stderr);
    throw TShareStrError(text.toStdString());
}

} // namespace

void RegisterShareMemoryMessage() {
    msgRefreshShareData = RegStr(QStringLiteral("Ulmar Share Memory Data Refreshing."));
}

TShareStr::TShareStr(const QString& xName, int xLength)
    : MemName(xName), MemLength(std::max(xLength, 0) * 2) {
    const QString folder = platform::DefaultBusFolder();
    bool created = false;
    QString error;
    if (!hMapFile.Open(folder, MemName, qsizetype(MemLength) + 1, created, error))
        Raise(QStringLiteral("Unable to create shared memory. Error #%1.")
                  .arg(hMapFile.ErrorNumber()),
              error);
    FSharedBuffer = hMapFile.Data();
    if (!created)
        return;
    // Filled before the mutex is made, so that a failure never leaves an unfilled block that
    // the next program would take for an existing one.
    for (int i = 0; i + 1 < MemLength; i += 2) {
        FSharedBuffer[i] = '#';
        FSharedBuffer[i + 1] = '\0';
    }
    auto mutex = std::make_unique<platform::NamedMutex>();
    if (!mutex->Create(folder, MemName + QStringLiteral("Mutex"), error))
        Raise(QStringLiteral("Cannot create mutex. Error #%1.").arg(mutex->ErrorNumber()), error);
    hMutex = std::move(mutex);
}

TShareStr::~TShareStr() {
    FSharedBuffer = nullptr;
    hMutex.reset();
    // The block and its mutex go with the last program of the family that uses them.
    hMapFile.CloseRemovingIfLast({platform::DefaultBusFolder() + QLatin1Char('/') + MemName +
                                  QStringLiteral("Mutex.mutex")});
}

void TShareStr::SetValue(const QByteArray& value) {
    // Never beyond the block, whatever the caller hands in.
    const qsizetype count = std::min<qsizetype>(value.size(), MemLength);
    std::memcpy(FSharedBuffer, value.constData(), size_t(count));
    platform::DefaultBus().Broadcast({msgRefreshShareData, 0, GlbApplicationHandle});
}

QByteArray TShareStr::GetValue() const {
    return QByteArray(FSharedBuffer, MemLength);
}
