// A named block of memory shared by the family's programs, and its mutex.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A named block of memory shared by the family's programs: the file "<name>.shm" in the
// session folder, of the block's size, mapped shared, readable and writable by this user
// only. Whoever creates the file knows that the block is new. The mapping ends with the
// object; the file stays for the other programs unless the last user removes it
// (CloseRemovingIfLast). Each user holds a shared flock on the file, so the last one can
// tell.
class SharedMemoryBlock {
public:
    SharedMemoryBlock() = default;
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Opens the block of that name in the folder (checked as the session folder), creating
    // it when missing; created tells which. An existing block shorter than size is extended
    // with zero bytes, as mapping beyond its end would fault. False with the reason (and
    // ErrorNumber) when the name holds "/" or NUL, the folder is unusable or the system
    // refuses.
    bool Open(const QString& folder, const QString& name, qsizetype size, bool& created,
              QString& error);
    void Close();
    // Closes; when no other program has the block open, first removes the companion files
    // (a mutex of the block's users) and the block's file, as a named block of the family
    // goes with its last user. True when this was the last user.
    bool CloseRemovingIfLast(const QStringList& companionFiles = {});

    bool IsOpen() const { return FData != nullptr; }
    char* Data() { return static_cast<char*>(FData); }
    const char* Data() const { return static_cast<const char*>(FData); }
    qsizetype Size() const { return FSize; }
    const QString& FileName() const { return FFileName; }
    // The system error number of the last failed Open (EINVAL for a refused name).
    int ErrorNumber() const { return FErrorNumber; }

private:
    bool OpenFile(const QString& path, bool& created, QString& error);
    bool EnsureSize(qsizetype size, QString& error);
    bool Fail(int errorNumber, const QString& what, QString& error);

    int FFd = -1;
    void* FData = nullptr;
    qsizetype FSize = 0;
    QString FFileName;
    int FErrorNumber = 0;
};

// A named mutex of the family: the file "<name>.mutex" in the session folder, held with an
// exclusive flock. Released when the object goes.
class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex (or opens it when it exists) without taking it. False with the
    // reason (and ErrorNumber) when the name holds "/" or NUL, the folder is unusable or the
    // system refuses.
    bool Create(const QString& folder, const QString& name, QString& error);
    void Close();

    // Waits until this object holds the mutex; false with the reason when it cannot.
    bool Lock(QString& error);
    void Unlock();

    bool IsOpen() const { return FFd >= 0; }
    const QString& FileName() const { return FFileName; }
    int ErrorNumber() const { return FErrorNumber; }

private:
    int FFd = -1;
    bool FLocked = false;
    QString FFileName;
    int FErrorNumber = 0;
};

} // namespace platform
