// The memory monitor: starting figures, captures, the restart point and its texts.
#include "zMemoryInfo.h"

#include "platform/clock.h"
#include "platform/memstatus.h"
#include "util/strrtns.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
// Default hours between logged captures, used by ShouldLogCapture.
constexpr qint32 DefaultCaptureLoggingIntervalhrs = 6;
// SetStartingMemoryInfo raises any smaller multiplier, zero or negative included, to this value.
constexpr qint32 MinRestartMultiplier = 3;
// RightFit width for the capture name in GetACaptureStr.
constexpr quint16 CaptureNameWidth = 30;
// LeftFit width for each of the four figures of a capture line.
constexpr quint16 CaptureFieldWidth = 25;
constexpr qint64 MsecsPerMinute = 60 * 1000;
constexpr qint64 MsecsPerHour = 60 * MsecsPerMinute;
constexpr qint64 MsecsPerDay = 24 * MsecsPerHour;

// A figure of the memory manager or the system: limited, and never below 0.
qint64 MeasuredSize(qint64 value) {
    // Negative readings become 0 after limiting, so every stored system figure lies between 0 and
    // MaxMemSizeValue.
    return std::max<qint64>(LimitMemSize(value), 0);
}

// a * b limited, without overflowing on the way.
qint64 LimitedProduct(qint64 a, qint32 b) {
    // The quotient test catches a product that would leave the limit before it is formed. Example:
    // if |a| exceeds MaxMemSizeValue / 3 and b is 3, the result is MaxMemSizeValue; with a
    // negative instead, it is -MaxMemSizeValue.
    if (a != 0 && b != 0 && std::abs(a) > MaxMemSizeValue / std::abs(static_cast<qint64>(b)))
        return (a < 0) != (b < 0) ? -MaxMemSizeValue : MaxMemSizeValue;
    return LimitMemSize(a * b);
}

// Without leading and trailing characters of code 32 or less.
QString TrimName(const QString& name) {
    // Strips control characters and spaces at both ends. Example: "  Load\t" gives "Load"; an
    // all-blank name gives an empty string.
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name[first].unicode() <= 32)
        ++first;
    while (last > first && name[last - 1].unicode() <= 32)
        --last;
    return name.mid(first, last - first);
}

QDateTime ClockNow() {
    return platform::Clock().Now();
}

} // namespace

qint64 LimitMemSize(qint64 value) {
    // The range is symmetric, so differences of measured sizes can be negative but stay within the
    // limit.
    return std::clamp(value, -MaxMemSizeValue, MaxMemSizeValue);
}

TzMemoryInfoError::TzMemoryInfoError(const QString& text)
    : std::runtime_error((QStringLiteral("(TzMemoryInfo) Error  :\r\r") + text).toStdString()) {}

void TMemInfoRec::InitVars() {
    // All five figures restart at 0, which EndCapture reads as "no average yet" and "no minimum
    // yet".
    FBeginAppMemoryUsed = 0;
    FPeakDiffAppMemoryUsed = 0;
    FTotDiffAppMemoryUsed = 0;
    FMinDiffAppMemoryUsed = 0;
    FAvgDiffAppMemoryUsed = 0;
}

// ---- Life -----------------------------------------------------------------------------------

TMemoryInfo::TMemoryInfo() {
    InitVars();
}

TMemoryInfo::~TMemoryInfo() = default;

void TMemoryInfo::InitVars() {
    FAppMemoryUsed = 0;
    FMemoryLoadPer = 0;
    FTotalPhys = FAvailPhys = 0;
    FTotalPageFile = FAvailPageFile = 0;
    FTotalVirtual = FAvailVirtual = FAvailExtendedVirtual = 0;
    FStartingAppMemoryUsed = FStartingAvailPhys = FStartingAvailVirtual = 0;
    // The start time and the last-logged time begin equal, so the first capture log falls due one
    // interval after start.
    FStartTime = ClockNow();
    FLastTimeLoggedCapture = FStartTime;
    FCaptureLoggingIntervalhrs = DefaultCaptureLoggingIntervalhrs;
    // The point and the multiplier stay 0 until SetStartingMemoryInfo runs; until then
    // ShouldRestart is true for any use above 0.
    FAppMemoryUsedRestartPoint = 0;
    FRestartMultiplier = 0;
    // Clear drops every capture record, so indexes taken earlier no longer hold.
    Clear();
}

void TMemoryInfo::Clear() {
    FMemInfoList.clear();
}

TDateTime TMemoryInfo::StartTime() const {
    return DateTimeFromQDateTime(FStartTime);
}

TDateTime TMemoryInfo::LastTimeLoggedCapture() const {
    return DateTimeFromQDateTime(FLastTimeLoggedCapture);
}

// ---- Measuring ------------------------------------------------------------------------------

void TMemoryInfo::GetMemoryUsed() {
    // An allocator that cannot tell counts as no use, never as an error.
    FAppMemoryUsed = MeasuredSize(platform::MemoryStatus().HeapBytesInUse().value_or(0));
}

void TMemoryInfo::GetMemoryStats() {
    const platform::TSystemMemoryStatus status = platform::MemoryStatus().SystemStatus();
    // The load percentage is stored as reported; only the byte figures pass through MeasuredSize.
    FMemoryLoadPer = status.MemoryLoad;
    FTotalPhys = MeasuredSize(status.TotalPhys);
    FAvailPhys = MeasuredSize(status.AvailPhys);
    FTotalPageFile = MeasuredSize(status.TotalPageFile);
    FAvailPageFile = MeasuredSize(status.AvailPageFile);
    FTotalVirtual = MeasuredSize(status.TotalVirtual);
    FAvailVirtual = MeasuredSize(status.AvailVirtual);
    FAvailExtendedVirtual = MeasuredSize(status.AvailExtendedVirtual);
}

void TMemoryInfo::GetMemoryInfo() {
    // Only the program's own use and the system figures are read; the starting figures are left
    // alone.
    GetMemoryUsed();
    GetMemoryStats();
}

void TMemoryInfo::SetStartingMemoryInfo(int ARestartMultiplier) {
    GetMemoryInfo();
    // The starting figures are copies of this one reading, and the Current/Difference texts
    // compare against them.
    FStartingAppMemoryUsed = FAppMemoryUsed;
    FStartingAvailPhys = FAvailPhys;
    FStartingAvailVirtual = FAvailVirtual;
    FRestartMultiplier = std::max(ARestartMultiplier, MinRestartMultiplier);
    // Example: starting use 50,000,000 bytes with a multiplier of 2, raised to 3, gives a restart
    // point of 150,000,000.
    FAppMemoryUsedRestartPoint = LimitedProduct(FStartingAppMemoryUsed, FRestartMultiplier);
}

bool TMemoryInfo::ShouldRestart() {
    GetMemoryUsed();
    // Strictly above: use equal to the point does not call for a restart.
    return FAppMemoryUsed > FAppMemoryUsedRestartPoint;
}

bool TMemoryInfo::ShouldLogCapture() {
    GetMemoryUsed();
    // Whole hours by truncating division, taken as an absolute value so a clock set back also
    // counts. Example: with 6 hours, 6 h 59 min gives 6, not due; 7 h gives 7, due.
    const qint64 wholeHours = std::abs(FLastTimeLoggedCapture.msecsTo(ClockNow())) / MsecsPerHour;
    return wholeHours > FCaptureLoggingIntervalhrs;
}

// ---- Captures -------------------------------------------------------------------------------

void TMemoryInfo::BeginCapture(const QString& AName) {
    // The record is found or made before measuring, so the begin figure is read as late as
    // possible.
    const int index = GetorAddMemInfoRecByName(AName);
    GetMemoryUsed();
    SetBeginAppMemoryUsed(index, FAppMemoryUsed);
}

void TMemoryInfo::EndCapture(const QString& AName) {
    const int index = GetorAddMemInfoRecByName(AName);
    GetMemoryUsed();
    TMemInfoRec& rec = GetMemInfoRec(index);
    // The difference is limited like every stored size; it is negative when memory was freed
    // during the capture.
    const qint64 diff = LimitMemSize(FAppMemoryUsed - rec.BeginAppMemoryUsed());
    // The peak starts at 0, so a negative difference never becomes the peak.
    if (diff >= rec.PeakDiffAppMemoryUsed())
        rec.SetPeakDiffAppMemoryUsed(diff);
    // Every difference, zero or negative, goes into the total.
    rec.SetTotDiffAppMemoryUsed(LimitMemSize(rec.TotDiffAppMemoryUsed() + diff));
    if (diff == 0)
        return;
    // Each new difference weighs one half; the division truncates toward zero.
    const qint64 average = rec.AvgDiffAppMemoryUsed();
    // An average of 0 counts as none yet. Example: average 100 and difference 51 give (51 + 100) /
    // 2 = 75.
    rec.SetAvgDiffAppMemoryUsed(average == 0 ? diff : (diff + average) / 2);
    // A minimum of 0 counts as unset. Example: differences 300 then 100 leave 100; a later -20
    // makes it -20.
    if (rec.MinDiffAppMemoryUsed() == 0 || diff < rec.MinDiffAppMemoryUsed())
        rec.SetMinDiffAppMemoryUsed(diff);
}

int TMemoryInfo::GetorAddMemInfoRecByName(const QString& AName) {
    // Names are matched after TrimName and without regard to case, so " load " and "Load" share
    // one record; a new record is stored under the trimmed name.
    const QString name = TrimName(AName);
    const auto found = std::find_if(FMemInfoList.begin(), FMemInfoList.end(), [&](const auto& c) {
        return c.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found != FMemInfoList.end())
        return static_cast<int>(found - FMemInfoList.begin());
    return AddMemInfoRec(name);
}

int TMemoryInfo::AddMemInfoRec(const QString& AName) {
    // Each record lives in its own heap allocation, so a reference from GetMemInfoRec stays valid
    // when the list grows; the new index is the last one.
    FMemInfoList.push_back(TCapture{AName, std::make_unique<TMemInfoRec>()});
    return MemInfoCount() - 1;
}

// ---- Captures by index ----------------------------------------------------------------------

void TMemoryInfo::Error(const QString& text) {
    throw TzMemoryInfoError(text);
}

void TMemoryInfo::CheckMemInfoListBounds(int index, const char* routine) const {
    // Any index outside 0 to MemInfoCount() - 1 throws TzMemoryInfoError naming the index and the
    // routine.
    if (index < 0 || index >= MemInfoCount())
        Error(QStringLiteral("Index out of bounds :") + QString::number(index) +
              QStringLiteral("\rin rtn: ") + QLatin1String(routine));
}

QString TMemoryInfo::MemInfoName(int index) const {
    CheckMemInfoListBounds(index, "MemInfoName");
    return FMemInfoList[static_cast<size_t>(index)].Name;
}

const TMemInfoRec& TMemoryInfo::GetMemInfoRec(int index) const {
    CheckMemInfoListBounds(index, "GetMemInfoRec");
    return *FMemInfoList[static_cast<size_t>(index)].Rec;
}

TMemInfoRec& TMemoryInfo::GetMemInfoRec(int index) {
    CheckMemInfoListBounds(index, "GetMemInfoRec");
    return *FMemInfoList[static_cast<size_t>(index)].Rec;
}

qint64 TMemoryInfo::GetField(int index, const char* routine, TRecGetter getter) const {
    CheckMemInfoListBounds(index, routine);
    // The bounds check runs first, then the getter is called through its member pointer on the
    // indexed record.
    return (FMemInfoList[static_cast<size_t>(index)].Rec.get()->*getter)();
}

void TMemoryInfo::SetField(int index, const char* routine, TRecSetter setter, qint64 value) {
    CheckMemInfoListBounds(index, routine);
    (FMemInfoList[static_cast<size_t>(index)].Rec.get()->*setter)(value);
}

qint64 TMemoryInfo::GetBeginAppMemoryUsed(int index) const {
    // Each wrapper passes its own name, so a bad index is reported under the routine the caller
    // used.
    return GetField(index, "GetBeginAppMemoryUsed", &TMemInfoRec::BeginAppMemoryUsed);
}
qint64 TMemoryInfo::GetPeakDiffAppMemoryUsed(int index) const {
    return GetField(index, "GetPeakDiffAppMemoryUsed", &TMemInfoRec::PeakDiffAppMemoryUsed);
}
qint64 TMemoryInfo::GetTotDiffAppMemoryUsed(int index) const {
    return GetField(index, "GetTotDiffAppMemoryUsed", &TMemInfoRec::TotDiffAppMemoryUsed);
}
qint64 TMemoryInfo::GetMinDiffAppMemoryUsed(int index) const {
    return GetField(index, "GetMinDiffAppMemoryUsed", &TMemInfoRec::MinDiffAppMemoryUsed);
}
qint64 TMemoryInfo::GetAvgDiffAppMemoryUsed(int index) const {
    return GetField(index, "GetAvgDiffAppMemoryUsed", &TMemInfoRec::AvgDiffAppMemoryUsed);
}
void TMemoryInfo::SetBeginAppMemoryUsed(int index, qint64 value) {
    SetField(index, "SetBeginAppMemoryUsed", &TMemInfoRec::SetBeginAppMemoryUsed, value);
}
void TMemoryInfo::SetPeakDiffAppMemoryUsed(int index, qint64 value) {
    SetField(index, "SetPeakDiffAppMemoryUsed", &TMemInfoRec::SetPeakDiffAppMemoryUsed, value);
}
void TMemoryInfo::SetTotDiffAppMemoryUsed(int index, qint64 value) {
    SetField(index, "SetTotDiffAppMemoryUsed", &TMemInfoRec::SetTotDiffAppMemoryUsed, value);
}
void TMemoryInfo::SetMinDiffAppMemoryUsed(int index, qint64 value) {
    SetField(index, "SetMinDiffAppMemoryUsed", &TMemInfoRec::SetMinDiffAppMemoryUsed, value);
}
void TMemoryInfo::SetAvgDiffAppMemoryUsed(int index, qint64 value) {
    SetField(index, "SetAvgDiffAppMemoryUsed", &TMemInfoRec::SetAvgDiffAppMemoryUsed, value);
}

// ---- Texts ----------------------------------------------------------------------------------

QString TMemoryInfo::FormatMemLine(const QString& ALabel, qint64 AValue) {
    // Digit groups with the locale's separator, as "%.0n" writes a number.
    QLocale locale;
    // Group separators are forced on even where the default locale omits them. Example: 1234567 in
    // an English locale gives "1,234,567 bytes".
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return ALabel + locale.toString(AValue) + QStringLiteral(" bytes");
}

QString TMemoryInfo::GetStartingMemoryInfoStr() const {
    // The seven lines are joined with CRLF; the text has no trailing break.
    return QStringList{
        QStringLiteral("Starting Memory Info: "),
        FormatMemLine(QStringLiteral("Memory Used Used by this program: "), FStartingAppMemoryUsed),
        FormatMemLine(QStringLiteral("       Available physical memory: "), FStartingAvailPhys),
        FormatMemLine(QStringLiteral("        Available Virtual Memory: "), FStartingAvailVirtual),
        FormatMemLine(QStringLiteral("      Restart Memory Usage Point: "),
                      FAppMemoryUsedRestartPoint),
        QStringLiteral(" Restart Memory Usage Multiplier: ") + QString::number(FRestartMultiplier) +
            QStringLiteral(" times starting size"),
        QStringLiteral("        Capture Logging Interval: ") +
            QString::number(FCaptureLoggingIntervalhrs) + QStringLiteral(" hours"),
    }
        .join(LineBreak);
}

QString TMemoryInfo::GetCurrentMemoryUsageStr() const {
    // Both labels are 45 characters, the width of each "- Starting: " label, so the three values
    // of a group start in the same column.
    const QString current = QStringLiteral("                                    Current: ");
    const QString difference = QStringLiteral("                                 Difference: ");
    const auto triple = [&](const QString& starting, qint64 start, qint64 now) {
        // Difference is current minus starting; for the available figures a positive value means
        // more memory is free than at start.
        return QStringList{FormatMemLine(starting, start), FormatMemLine(current, now),
                           FormatMemLine(difference, LimitMemSize(now - start))};
    };
    QStringList lines;
    lines << triple(QStringLiteral("Memory Used Used by this program - Starting: "),
                    FStartingAppMemoryUsed, FAppMemoryUsed)
          << triple(QStringLiteral("       Available physical memory - Starting: "),
                    FStartingAvailPhys, FAvailPhys)
          << triple(QStringLiteral("        Available Virtual Memory - Starting: "),
                    FStartingAvailVirtual, FAvailVirtual)
          << GetElapsedTimeStr();
    // Shows the stored figures as they are; GetMemoryUsageStr is the variant that measures first.
    return QStringLiteral("Memory Statistics: ") + LineBreak + lines.join(LineBreak);
}

QString TMemoryInfo::GetElapsedTimeStr() const {
    // A clock set back shows no time rather than a negative one.
    const qint64 elapsed = std::max<qint64>(FStartTime.msecsTo(ClockNow()), 0);
    // Example: 90,000,000 ms gives "1 days 1 hours 0 mins".
    return QStringLiteral("         Elasped Time Since Program Restart: ") +
           QString::number(elapsed / MsecsPerDay) + QStringLiteral(" days ") +
           QString::number(elapsed % MsecsPerDay / MsecsPerHour) + QStringLiteral(" hours ") +
           QString::number(elapsed % MsecsPerHour / MsecsPerMinute) + QStringLiteral(" mins");
}

QString TMemoryInfo::GetMemoryUsageStr() {
    // Measures everything first, so the Current lines show this moment.
    GetMemoryInfo();
    return GetCurrentMemoryUsageStr();
}

QString TMemoryInfo::GetACaptureStr(int index) const {
    const TMemInfoRec& rec = GetMemInfoRec(index);
    // Bounds are checked by GetMemInfoRec before any text is built.
    return RightFit(MemInfoName(index), CaptureNameWidth) +
           LeftFit(FormatMemLine(QStringLiteral("  Peak: "), rec.PeakDiffAppMemoryUsed()),
                   CaptureFieldWidth) +
           LeftFit(FormatMemLine(QStringLiteral("   Min: "), rec.MinDiffAppMemoryUsed()),
                   CaptureFieldWidth) +
           LeftFit(FormatMemLine(QStringLiteral("   Avg: "), rec.AvgDiffAppMemoryUsed()),
                   CaptureFieldWidth) +
           LeftFit(FormatMemLine(QStringLiteral(" Total: "), rec.TotDiffAppMemoryUsed()),
                   CaptureFieldWidth);
}

QString TMemoryInfo::GetCaptureStr() {
    // Captures are listed in index order, each on its own line.
    QString text = GetMemoryUsageStr() + LineBreak + QStringLiteral("Capture Info:") + LineBreak;
    for (int i = 0; i < MemInfoCount(); ++i)
        text += GetACaptureStr(i) + LineBreak;
    // The stamp is set only after all lines are built, so a failing capture line leaves
    // ShouldLogCapture's interval running from the previous log.
    FLastTimeLoggedCapture = ClockNow();
    return text;
}

QString TMemoryInfo::GetAllMemoryInfoStr() {
    // Measures everything first; unlike the other texts, this one ends with a line break.
    GetMemoryInfo();
    const QStringList lines{
        QStringLiteral("Memory Statistics"),
        FormatMemLine(QStringLiteral("        Memory Used by this program: "), FAppMemoryUsed),
        QStringLiteral("                      Memory in use: ") + QString::number(FMemoryLoadPer) +
            QLatin1Char('%'),
        FormatMemLine(QStringLiteral("                    Physical memory: "), FTotalPhys),
        FormatMemLine(QStringLiteral("          Available physical memory: "), FAvailPhys),
        FormatMemLine(QStringLiteral("                  Paging file size : "), FTotalPageFile),
        FormatMemLine(QStringLiteral("          Available in Paging file : "), FAvailPageFile),
        FormatMemLine(QStringLiteral("               Total Virtual Memory: "), FTotalVirtual),
        FormatMemLine(QStringLiteral("           Available Virtual Memory: "), FAvailVirtual),
        FormatMemLine(QStringLiteral("         Total Free Extended Memory: "),
                      FAvailExtendedVirtual),
    };
    return lines.join(LineBreak) + LineBreak;
}
