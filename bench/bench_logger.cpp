// The cost of one line of the main log with its limits on, in a log folder that holds 500 files
// of the normal family: tavl_bench_logger [lines]
#include "logging/zLogger.h"
#include "platform/toolcli.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int FamilyFiles = 500;

// 499 files of earlier days and the current file of the last run, as a long-running
// installation leaves them.
void FillFolder(const QString& folder) {
    // The files are 7 hours apart, so the last one (i = 499) is 3493 hours after the first. Each
    // file holds 2048 bytes of 'x' plus CR LF.
    const QDateTime first(QDate(2023, 1, 1), QTime(8, 0, 0));
    for (int i = 0; i < FamilyFiles; ++i) {
        const QDateTime moment = first.addSecs(qint64(i) * 3600 * 7);
        // Only the last file carries _Current, like the current file of the run before.
        const bool current = i == FamilyFiles - 1;
        QFile file(folder + QStringLiteral("MnHn") +
                   (current ? QStringLiteral("_Current") : QString()) + QLatin1Char('_') +
                   LogFileStamp(moment) + QStringLiteral("_Normal.Log"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'x') + "\r\n");
    }
}

// The prefix MnHn matches the names FillFolder writes, so the logger finds the 500 files as its
// own family. The limits are 10240 for the size and 512 files to keep, as the header line prints
// them.
std::unique_ptr<TzLogger> NewLogger(const QString& folder, bool batches) {
    auto logger = std::make_unique<TzLogger>(folder);
    logger->SetFileNamePrefix(QStringLiteral("MnHn"));
    logger->SetMaxAllowableFileSize(10240);
    logger->SetMaxFilesToKeep(512);
    logger->SetFileUpdateInBatches(batches);
    logger->SetFilePath(folder);
    return logger;
}

const QString LineText = QStringLiteral("Land-line call-in 123456 stored for employee 4711, "
                                        "check-in at site 12 post 3");

// Microseconds per line over the given number of lines, after the first line has read the
// folder; the first line's own time in milliseconds goes to firstMs.
double MicrosecondsPerLine(bool batches, int lines, double& firstMs) {
    // Each call gets a fresh folder, so the two kinds of logging never see each other's lines, and
    // QTemporaryDir removes the folder afterwards.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    FillFolder(folder);
    auto logger = NewLogger(folder, batches);
    QElapsedTimer timer;
    timer.start();
    logger->LogMsg(LineText, ilRoot);
    // The first line is timed on its own and kept out of the per-line average.
    firstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < lines; ++i)
        logger->LogMsg(LineText, ilRoot);
    // For example, 5000 lines in 40 ms give 40,000,000 ns / 1000 / 5000 = 8 µs a line.
    return static_cast<double>(timer.nsecsElapsed()) / 1e3 / lines;
}

// The baseline: the same bytes (a stamped line with its CR LF) appended with C's open, write
// and close, one line at a time, to a file in a folder of as many files.
double BaselineMicrosecondsPerLine(int lines) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    FillFolder(folder);
    const QByteArray name =
        QFile::encodeName(folder + QStringLiteral("MnHn_Current_baseline_Normal.Log"));
    // The stamp is a fixed text of the log's form, so the baseline writes about as many bytes as a
    // log line.
    const QByteArray line = (QByteArrayLiteral("[Mon 15Jan2024 13:45:02] ") + LineText.toUtf8() +
                             QByteArrayLiteral("\r\n"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lines; ++i) {
        // The file is opened and closed for every line. An open failure returns -1, which main
        // reports as status 1.
        std::FILE* file = std::fopen(name.constData(), "ab");
        if (!file)
            return -1;
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), file);
        std::fclose(file);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e3 / lines;
}

// The vector is taken by value, so sorting leaves the caller's series as it was. For example, {3,
// 1, 2} gives 2 and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Median, Min and Max need at least one value; main ensures this by rejecting fewer than one
// round.
struct TSeries {
    std::vector<double> Values;
    void Add(double value) { Values.push_back(value); }
    double Median() const { return ::Median(Values); }
    double Min() const { return *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return *std::max_element(Values.begin(), Values.end()); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TToolCommandLine cmd(
        QStringLiteral("tavl_bench_logger"),
        QStringLiteral("Prints the cost of one line of the main log with its limits on, in a log "
                       "folder of 500 files, against C's open-append-close of the same bytes in "
                       "the same run (rounds of each, side by side)."),
        QStringLiteral("  0  measured\n  1  the baseline file could not be written\n"
                       "  2  the command line is wrong\n"));
    cmd.Parser().addPositionalArgument(QStringLiteral("lines"),
                                       QStringLiteral("Lines per round (default 5000)."),
                                       QStringLiteral("[lines]"));
    cmd.Parser().addPositionalArgument(QStringLiteral("rounds"),
                                       QStringLiteral("Rounds (default 5)."),
                                       QStringLiteral("[rounds]"));
    if (const std::optional<int> status = cmd.Parse(QCoreApplication::arguments()))
        return *status;
    const QStringList args = cmd.Parser().positionalArguments();
    bool ok = true;
    bool roundsOk = true;
    // A missing argument takes the default, while a non-number clears ok or roundsOk and leads to
    // the usage error.
    const int lines = args.isEmpty() ? 5000 : args.first().toInt(&ok);
    const int rounds = args.size() < 2 ? 5 : args.at(1).toInt(&roundsOk);
    if (!ok || !roundsOk || lines < 1 || rounds < 1 || args.size() > 2)
        return cmd.UsageError(QStringLiteral("lines and rounds must be positive numbers"));
    std::printf("Main log, limits on (10240 KB, 512 files), %d files of the family in the "
                "folder, %d lines a round, %d rounds:\n",
                FamilyFiles, lines, rounds);
    TSeries immediate, batches, baseline, ratioImmediate, ratioBatches;
    // Each round measures the baseline, then line-by-line logging, then logging in batches, each
    // in a new folder. The ratios are taken within a round, so a machine that is slower in one
    // round than another does not skew them.
    for (int round = 1; round <= rounds; ++round) {
        double firstMs = 0;
        double firstBatchMs = 0;
        // A baseline of 0 or less means its file could not be opened.
        const double base = BaselineMicrosecondsPerLine(lines);
        if (base <= 0) {
            std::fprintf(stderr, "tavl_bench_logger: the baseline file cannot be written\n");
            return 1;
        }
        const double line = MicrosecondsPerLine(false, lines, firstMs);
        const double batch = MicrosecondsPerLine(true, lines, firstBatchMs);
        baseline.Add(base);
        immediate.Add(line);
        batches.Add(batch);
        ratioImmediate.Add(line / base);
        ratioBatches.Add(batch / base);
        std::printf("  round %d: open-append-close %6.2f us, log line %6.2f us (first line %.2f "
                    "ms), in batches of 10 %6.2f us; ratio %.2f, in batches %.2f\n",
                    round, base, line, firstMs, batch, line / base, batch / base);
    }
    std::printf("median us per line: open-append-close %.2f, log line %.2f, in batches %.2f\n",
                baseline.Median(), immediate.Median(), batches.Median());
    // The goal of 2.00 is only printed: the status is 0 whatever the ratio.
    std::printf("ratio log line/open-append-close: %.2f (rounds %.2f-%.2f), goal <= 2.00\n",
                ratioImmediate.Median(), ratioImmediate.Min(), ratioImmediate.Max());
    std::printf("ratio in batches/open-append-close: %.2f (rounds %.2f-%.2f)\n",
                ratioBatches.Median(), ratioBatches.Min(), ratioBatches.Max());
    return 0;
}
