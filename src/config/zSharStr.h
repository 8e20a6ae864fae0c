// The named shared-memory block through which the family's programs hand over their variables.
#pragma once

#include "platform/shm.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

// The named shared-memory block through which the family's programs hand each other their
// project variables, and the message that announces a new content.

// "Ulmar Share Memory Data Refreshing.", broadcast (0, application window) after a write.
extern quint16 msgRefreshShareData;
// Registers msgRefreshShareData; runs at start before the global settings.
void RegisterShareMemoryMessage();

// The application's window handle on the bus (0 while the application has no window there);
// the second parameter of msgRefreshShareData.
extern qint64 GlbApplicationHandle;

// The block or its mutex could not be made; the message says which, with the system error
// number ("Unable to create shared memory. Error #13.").
class TShareStrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One named block of xLength * 2 + 1 bytes in the session folder. The process that creates
// the block also creates its mutex (MemName + "Mutex", never taken here) and fills the first
// MemLength bytes with UTF-16 "#" characters; an existing block is left as it is.
class TShareStr {
public:
    // Create: throws TShareStrError when the block or the mutex cannot be made.
    TShareStr(const QString& xName, int xLength);
    // Destroy: unmaps the view and closes the mutex and the block.
    ~TShareStr();
    TShareStr(const TShareStr&) = delete;
    TShareStr& operator=(const TShareStr&) = delete;

    // Copies the bytes to the start of the block (at most MemLength of them) and broadcasts
    // msgRefreshShareData (0, GlbApplicationHandle).
    void SetValue(const QByteArray& value);
    // The block's first MemLength bytes.
    QByteArray GetValue() const;

    const QString& GetMemName() const { return MemName; }
    int GetMemLength() const { return MemLength; }
    // True when this process created the block and with it the mutex.
    bool HoldsMutex() const { return hMutex != nullptr; }

private:
    platform::SharedMemoryBlock hMapFile;
    QString MemName;
    char* FSharedBuffer = nullptr;
    int MemLength = 0;
    std::unique_ptr<platform::NamedMutex> hMutex;
};
