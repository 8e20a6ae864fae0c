// Shared-memory blocks and named mutexes as files in the session folder.
#include "shm.h"

#include "bus.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString ErrnoText(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// A name becomes a file name in the session folder, so it may not leave it or be cut short.
bool CheckObjectName(const QString& name, QString& error) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        error = QStringLiteral("the name \"%1\" cannot name a shared object: it must not be "
                               "empty or hold \"/\" or NUL")
                    .arg(QString(name).replace(QChar(0), QStringLiteral("\\0")));
        return false;
    }
    return true;
}

// Checks the name and the folder; the system error number of a refusal, 0 when both do.
int CheckPlace(const QString& folder, const QString& name, QString& error) {
    if (!CheckObjectName(name, error))
        return EINVAL;
    errno = 0;
    if (!EnsureBusFolder(folder, error))
        return errno != 0 ? errno : EACCES;
    return 0;
}

int OpenNoInterrupt(const QByteArray& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int FlockNoInterrupt(int fd, int operation) {
    int rc = 0;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// True when the path still names the file open as fd (the last user may have removed it
// while this program waited for its shared lock).
bool StillNamed(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

SharedMemoryBlock::~SharedMemoryBlock() {
    Close();
}

bool SharedMemoryBlock::Fail(int errorNumber, const QString& what, QString& error) {
    FErrorNumber = errorNumber;
    error = QStringLiteral("%1 %2: %3").arg(what, FFileName, ErrnoText(errorNumber));
    Close();
    return false;
}

bool SharedMemoryBlock::Open(const QString& folder, const QString& name, qsizetype size,
                             bool& created, QString& error) {
    Close();
    created = false;
    FErrorNumber = CheckPlace(folder, name, error);
    if (FErrorNumber != 0)
        return false;
    FFileName = folder + QLatin1Char('/') + name + QStringLiteral(".shm");
    if (size <= 0)
        return Fail(EINVAL, QStringLiteral("a positive size is needed for the shared block"),
                    error);
    if (!OpenFile(FFileName, created, error))
        return false;
    if (!EnsureSize(size, error)) {
        // A block left empty by a failed creation would pass as an existing one later.
        if (created)
            ::unlink(QFile::encodeName(FFileName).constData());
        created = false;
        return false;
    }
    void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, FFd, 0);
    if (data == MAP_FAILED)
        return Fail(errno, QStringLiteral("cannot map the shared block"), error);
    FData = data;
    FSize = size;
    return true;
}

bool SharedMemoryBlock::OpenFile(const QString& path, bool& created, QString& error) {
    const QByteArray encoded = QFile::encodeName(path);
    // Another program may remove the file between the two opens, or as its last user while
    // this one waits for its lock; try again then.
    for (int attempt = 0; attempt < 20 && FFd < 0; ++attempt) {
        FFd = OpenNoInterrupt(encoded, O_RDWR | O_CREAT | O_EXCL);
        created = FFd >= 0;
        if (FFd < 0 && errno == EEXIST)
            FFd = OpenNoInterrupt(encoded, O_RDWR);
        if (FFd < 0 && errno != ENOENT)
            break;
        if (FFd < 0)
            continue;
        if (FlockNoInterrupt(FFd, LOCK_SH) != 0)
            return Fail(errno, QStringLiteral("cannot lock the shared block"), error);
        if (!StillNamed(FFd, encoded)) {
            ::close(FFd);
            FFd = -1;
            errno = ENOENT;
        }
    }
    if (FFd < 0)
        return Fail(errno, QStringLiteral("cannot open the shared block"), error);
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return Fail(errno, QStringLiteral("cannot examine the shared block"), error);
    if (!S_ISREG(st.st_mode))
        return Fail(EINVAL, QStringLiteral("a plain file is needed for the shared block"), error);
    return true;
}

bool SharedMemoryBlock::EnsureSize(qsizetype size, QString& error) {
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return Fail(errno, QStringLiteral("cannot examine the shared block"), error);
    if (st.st_size >= size)
        return true;
    int rc = 0;
    do {
        rc = ::ftruncate(FFd, off_t(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Fail(errno, QStringLiteral("cannot size the shared block"), error);
    return true;
}

bool SharedMemoryBlock::CloseRemovingIfLast(const QStringList& companionFiles) {
    bool last = false;
    // The exclusive lock is granted only when no other user holds its shared one; a program
    // that opens the file meanwhile waits for its lock and then finds the file gone.
    // Giving up the shared lock first lets two last users that close at once settle it: the
    // second to try finds no other lock.
    if (FFd >= 0 && FlockNoInterrupt(FFd, LOCK_UN) == 0 &&
        FlockNoInterrupt(FFd, LOCK_EX | LOCK_NB) == 0) {
        const QByteArray path = QFile::encodeName(FFileName);
        if (StillNamed(FFd, path)) {
            last = true;
            // The companions first: a program that makes a new block makes them anew.
            for (const QString& file : companionFiles)
                ::unlink(QFile::encodeName(file).constData());
            ::unlink(path.constData());
        }
    }
    Close();
    return last;
}

void SharedMemoryBlock::Close() {
    if (FData)
        ::munmap(FData, size_t(FSize));
    FData = nullptr;
    FSize = 0;
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

// ---------------------------------------------------------------------------------------------

NamedMutex::~NamedMutex() {
    Close();
}

bool NamedMutex::Create(const QString& folder, const QString& name, QString& error) {
    Close();
    FErrorNumber = CheckPlace(folder, name, error);
    if (FErrorNumber != 0)
        return false;
    FFileName = folder + QLatin1Char('/') + name + QStringLiteral(".mutex");
    FFd = OpenNoInterrupt(QFile::encodeName(FFileName), O_RDWR | O_CREAT);
    if (FFd < 0) {
        FErrorNumber = errno;
        error = QStringLiteral("cannot create the mutex %1: %2")
                    .arg(FFileName, ErrnoText(FErrorNumber));
        return false;
    }
    return true;
}

bool NamedMutex::Lock(QString& error) {
    if (FFd < 0) {
        error = QStringLiteral("the mutex is not open");
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(FFd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        FErrorNumber = errno;
        error =
            QStringLiteral("cannot take the mutex %1: %2").arg(FFileName, ErrnoText(FErrorNumber));
        return false;
    }
    FLocked = true;
    return true;
}

void NamedMutex::Unlock() {
    if (FFd >= 0 && FLocked)
        ::flock(FFd, LOCK_UN);
    FLocked = false;
}

void NamedMutex::Close() {
    Unlock();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

} // namespace platform
