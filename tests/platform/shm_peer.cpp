// Another program of the family on a shared block, for the tests that need a second process.
//   tavl_shm_peer write FOLDER NAME SIZE OFFSET FILE   copies FILE's bytes into the block
//   tavl_shm_peer read FOLDER NAME SIZE OFFSET LENGTH  prints the bytes in hexadecimal
// Both print "created" or "existing" first.
#include "platform/shm.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tavl_shm_peer write|read FOLDER NAME SIZE OFFSET FILE|LENGTH\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 7)
        return Usage();
    const qsizetype size = args[4].toLongLong();
    const qsizetype offset = args[5].toLongLong();
    platform::SharedMemoryBlock block;
    bool created = false;
    QString error;
    if (!block.Open(args[2], args[3], size, created, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", created ? "created" : "existing");
    if (args[1] == QLatin1String("write")) {
        QFile file(args[6]);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        if (offset < 0 || offset + bytes.size() > block.Size())
            return Usage();
        std::memcpy(block.Data() + offset, bytes.constData(), size_t(bytes.size()));
    } else if (args[1] == QLatin1String("read")) {
        const qsizetype length = args[6].toLongLong();
        if (offset < 0 || length < 0 || offset + length > block.Size())
            return Usage();
        std::printf("%s\n", QByteArray(block.Data() + offset, length).toHex().constData());
    } else {
        return Usage();
    }
    return 0;
}
