#include "zLogger.h"

#include "platform/clock.h"

#include <QLocale>

#include <cstdio>

namespace {

QString Indented(const QString& text, TLineIndentLevel level) {
    return QString(static_cast<int>(level) * 4, QLatin1Char(' ')) + text;
}

QString Stamped(const QString& text) {
    return LogStamp() + QLatin1Char(' ') + text;
}

} // namespace

QString LogStamp() {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QLatin1Char('[') +
           english.toString(platform::Clock().Now(), QStringLiteral("ddd ddMMMyyyy hh:mm:ss")) +
           QLatin1Char(']');
}

void TzLogger::Write(ILogView* view, const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    if (view)
        view->AddLine(line);
}

void TzLogger::LogMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    Write(FNrmLogView, Stamped(Indented(AMsg, ALevel)));
}

void TzLogger::LogTyped(const QString& label, const QString& AMsg, TLineIndentLevel ALevel,
                        ILogView* kindView, int& counter) {
    const QString line = Stamped(label + Indented(AMsg, ALevel));
    ++counter;
    Write(FNrmLogView, line);
    if (kindView)
        kindView->AddLine(line);
}

void TzLogger::LogErrorMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogTyped(QStringLiteral("Error   : "), AMsg, ALevel, FErrLogView, FErrorCount);
}

void TzLogger::LogWarningMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogTyped(QStringLiteral("Warning : "), AMsg, ALevel, FWrnLogView, FWarningCount);
}

void TzLogger::LogAllPlainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped) {
    const QString text = Indented(AMsg, ALevel);
    const QString line = aTimeStamped ? Stamped(text) : text;
    Write(FNrmLogView, line);
    for (ILogView* view : {FErrLogView, FWrnLogView}) {
        if (view)
            view->AddLine(line);
    }
}

void TzLogger::LogMsgAllErrWrnCounts() {
    LogAllPlainMsg(QStringLiteral("Line Types Logged : Error Lines: %1 Warning Lines: %2")
                       .arg(FErrorCount)
                       .arg(FWarningCount),
                   ilRoot, true);
}
