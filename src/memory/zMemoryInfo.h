// The memory monitor TMemoryInfo.
#pragma once

#include "time/tdatetime.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// The memory monitor: how much the program holds at the start of its work, what named
// stretches of work (captures) add to it, the text blocks of the memory log, when to log a
// capture summary and when the program has grown enough to restart. Figures come from
// platform::MemoryStatus(), times from platform::Clock().

// Every stored figure is limited to this magnitude in bytes (2^44).
constexpr qint64 MaxMemSizeValue = qint64(1) << 44;

// The value cut to MaxMemSizeValue in magnitude, its sign kept.
qint64 LimitMemSize(qint64 value);

// "(TzMemoryInfo) Error  :" CR CR and the text.
class TzMemoryInfoError : public std::runtime_error {
public:
    explicit TzMemoryInfoError(const QString& text);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The statistics of one capture, all in bytes, all 0 after InitVars.
class TMemInfoRec {
public:
    TMemInfoRec() { InitVars(); }
    void InitVars();

    // Memory used at the last BeginCapture of this name.
    qint64 BeginAppMemoryUsed() const { return FBeginAppMemoryUsed; }
    // The largest difference seen (never below 0).
    qint64 PeakDiffAppMemoryUsed() const { return FPeakDiffAppMemoryUsed; }
    qint64 TotDiffAppMemoryUsed() const { return FTotDiffAppMemoryUsed; }
    // The smallest non-zero difference; 0 when none yet.
    qint64 MinDiffAppMemoryUsed() const { return FMinDiffAppMemoryUsed; }
    // The running average of the non-zero differences, each new one weighing one half.
    qint64 AvgDiffAppMemoryUsed() const { return FAvgDiffAppMemoryUsed; }

    void SetBeginAppMemoryUsed(qint64 value) { FBeginAppMemoryUsed = value; }
    void SetPeakDiffAppMemoryUsed(qint64 value) { FPeakDiffAppMemoryUsed = value; }
    void SetTotDiffAppMemoryUsed(qint64 value) { FTotDiffAppMemoryUsed = value; }
    void SetMinDiffAppMemoryUsed(qint64 value) { FMinDiffAppMemoryUsed = value; }
    void SetAvgDiffAppMemoryUsed(qint64 value) { FAvgDiffAppMemoryUsed = value; }

private:
    qint64 FBeginAppMemoryUsed;
    qint64 FPeakDiffAppMemoryUsed;
    qint64 FTotDiffAppMemoryUsed;
    qint64 FMinDiffAppMemoryUsed;
    qint64 FAvgDiffAppMemoryUsed;
};

class TMemoryInfo {
public:
    // Empty capture list, all figures 0, start time and last summary time now, interval 6
    // hours, no restart point.
    TMemoryInfo();
    ~TMemoryInfo();
    TMemoryInfo(const TMemoryInfo&) = delete;
    TMemoryInfo& operator=(const TMemoryInfo&) = delete;

    // Measures everything and keeps the starting figures; the multiplier is at least 3 and
    // the restart point is the multiplier times the starting use (limited). May be called
    // again; captures and the start time stay.
    void SetStartingMemoryInfo(int ARestartMultiplier);

    // A capture name is trimmed and looked up without regard to letter case; a new name is
    // added at the end of the list.
    void BeginCapture(const QString& AName);
    void EndCapture(const QString& AName);

    // Measures the program's memory: true when it is above the restart point (always, with
    // any use, before the starting figures are set).
    bool ShouldRestart();
    // Measures the program's memory: true when more whole hours than the capture logging
    // interval have passed since the last capture summary.
    bool ShouldLogCapture();

    // The texts of the memory log (lines joined by CR LF).
    QString GetStartingMemoryInfoStr() const;
    // The current statistics block (after measuring) and one line per capture, each ended
    // by CR LF; the summary interval starts again.
    QString GetCaptureStr();
    // The full system block, after measuring.
    QString GetAllMemoryInfoStr();

    // "<label><value with digit groups> bytes".
    static QString FormatMemLine(const QString& ALabel, qint64 AValue);

    qint64 AppMemoryUsed() const { return FAppMemoryUsed; }
    quint32 MemoryLoadPer() const { return FMemoryLoadPer; }
    qint64 TotalPhys() const { return FTotalPhys; }
    qint64 AvailPhys() const { return FAvailPhys; }
    qint64 TotalPageFile() const { return FTotalPageFile; }
    qint64 AvailPageFile() const { return FAvailPageFile; }
    qint64 TotalVirtual() const { return FTotalVirtual; }
    qint64 AvailVirtual() const { return FAvailVirtual; }
    qint64 AvailExtendedVirtual() const { return FAvailExtendedVirtual; }
    qint64 StartingAppMemoryUsed() const { return FStartingAppMemoryUsed; }
    qint64 StartingAvailPhys() const { return FStartingAvailPhys; }
    qint64 StartingAvailVirtual() const { return FStartingAvailVirtual; }
    TDateTime StartTime() const;
    TDateTime LastTimeLoggedCapture() const;
    qint32 CaptureLoggingIntervalhrs() const { return FCaptureLoggingIntervalhrs; }
    qint64 AppMemoryUsedRestartPoint() const { return FAppMemoryUsedRestartPoint; }
    qint32 RestartMultiplier() const { return FRestartMultiplier; }

    // The captures in order of first use, reached by index; an index outside the list
    // raises TzMemoryInfoError naming the routine.
    int MemInfoCount() const { return static_cast<int>(FMemInfoList.size()); }
    QString MemInfoName(int index) const;
    TMemInfoRec& GetMemInfoRec(int index);
    const TMemInfoRec& GetMemInfoRec(int index) const;
    qint64 GetBeginAppMemoryUsed(int index) const;
    qint64 GetPeakDiffAppMemoryUsed(int index) const;
    qint64 GetTotDiffAppMemoryUsed(int index) const;
    qint64 GetMinDiffAppMemoryUsed(int index) const;
    qint64 GetAvgDiffAppMemoryUsed(int index) const;
    void SetBeginAppMemoryUsed(int index, qint64 value);
    void SetPeakDiffAppMemoryUsed(int index, qint64 value);
    void SetTotDiffAppMemoryUsed(int index, qint64 value);
    void SetMinDiffAppMemoryUsed(int index, qint64 value);
    void SetAvgDiffAppMemoryUsed(int index, qint64 value);

    // Empties the capture list.
    void Clear();

private:
    struct TCapture {
        QString Name;
        std::unique_ptr<TMemInfoRec> Rec;
    };

    using TRecGetter = qint64 (TMemInfoRec::*)() const;
    using TRecSetter = void (TMemInfoRec::*)(qint64);

    void InitVars();
    qint64 GetField(int index, const char* routine, TRecGetter getter) const;
    void SetField(int index, const char* routine, TRecSetter setter, qint64 value);
    void GetMemoryInfo();
    void GetMemoryUsed();
    void GetMemoryStats();
    QString GetMemoryUsageStr();
    QString GetCurrentMemoryUsageStr() const;
    QString GetElapsedTimeStr() const;
    QString GetACaptureStr(int index) const;
    int GetorAddMemInfoRecByName(const QString& AName);
    int AddMemInfoRec(const QString& AName);
    void CheckMemInfoListBounds(int index, const char* routine) const;
    [[noreturn]] static void Error(const QString& text);

    qint64 FAppMemoryUsed;
    quint32 FMemoryLoadPer;
    qint64 FTotalPhys;
    qint64 FAvailPhys;
    qint64 FTotalPageFile;
    qint64 FAvailPageFile;
    qint64 FTotalVirtual;
    qint64 FAvailVirtual;
    qint64 FAvailExtendedVirtual;
    qint64 FStartingAppMemoryUsed;
    qint64 FStartingAvailPhys;
    qint64 FStartingAvailVirtual;
    QDateTime FStartTime;
    QDateTime FLastTimeLoggedCapture;
    qint32 FCaptureLoggingIntervalhrs;
    qint64 FAppMemoryUsedRestartPoint;
    qint32 FRestartMultiplier;
    std::vector<TCapture> FMemInfoList;
};
