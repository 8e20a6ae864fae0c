// The cost of one line of the main log with its limits on, in a log folder that holds 500 files
// of the normal family: tavl_bench_logger [lines]
#include "logging/zLogger.h"
#include "platform/toolcli.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr int FamilyFiles = 500;

// 499 files of earlier days and the current file of the last run, as a long-running
// installation leaves them.
void FillFolder(const QString& folder) {
    const QDateTime first(QDate(2023, 1, 1), QTime(8, 0, 0));
    for (int i = 0; i < FamilyFiles; ++i) {
        const QDateTime moment = first.addSecs(qint64(i) * 3600 * 7);
        const bool current = i == FamilyFiles - 1;
        QFile file(folder + QStringLiteral("MnHn") +
                   (current ? QStringLiteral("_Current") : QString()) + QLatin1Char('_') +
                   LogFileStamp(moment) + QStringLiteral("_Normal.Log"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'x') + "\r\n");
    }
}

std::unique_ptr<TzLogger> NewLogger(const QString& folder, bool batches) {
    auto logger = std::make_unique<TzLogger>(folder);
    logger->SetFileNamePrefix(QStringLiteral("MnHn"));
    logger->SetMaxAllowableFileSize(10240);
    logger->SetMaxFilesToKeep(512);
    logger->SetFileUpdateInBatches(batches);
    logger->SetFilePath(folder);
    return logger;
}

// Microseconds per line over the given number of lines, after the first line has read the
// folder; the first line's own time in milliseconds goes to firstMs.
double MicrosecondsPerLine(bool batches, int lines, double& firstMs) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    FillFolder(folder);
    auto logger = NewLogger(folder, batches);
    const QString text = QStringLiteral("Land-line call-in 123456 stored for employee 4711, "
                                        "check-in at site 12 post 3");
    QElapsedTimer timer;
    timer.start();
    logger->LogMsg(text, ilRoot);
    firstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < lines; ++i)
        logger->LogMsg(text, ilRoot);
    return static_cast<double>(timer.nsecsElapsed()) / 1e3 / lines;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TToolCommandLine cmd(
        QStringLiteral("tavl_bench_logger"),
        QStringLiteral("Prints the cost of one line of the main log with its limits on, in a log "
                       "folder of 500 files."),
        QStringLiteral("  0  measured\n  2  the command line is wrong\n"));
    cmd.Parser().addPositionalArgument(QStringLiteral("lines"),
                                       QStringLiteral("Lines to log (default 5000)."),
                                       QStringLiteral("[lines]"));
    if (const std::optional<int> status = cmd.Parse(QCoreApplication::arguments()))
        return *status;
    const QStringList args = cmd.Parser().positionalArguments();
    bool ok = true;
    const int lines = args.isEmpty() ? 5000 : args.first().toInt(&ok);
    if (!ok || lines < 1 || args.size() > 1)
        return cmd.UsageError(QStringLiteral("lines must be one positive number"));
    std::printf("Main log, limits on (10240 KB, 512 files), %d files of the family in the "
                "folder, %d lines:\n",
                FamilyFiles, lines);
    for (const bool batches : {false, true}) {
        double firstMs = 0;
        const double perLine = MicrosecondsPerLine(batches, lines, firstMs);
        std::printf("  %-28s first line (reads the folder) %7.2f ms, then %7.1f us per line\n",
                    batches ? "batches of 10 lines:" : "immediate (open/close):", firstMs, perLine);
    }
    return 0;
}
