// The land-line and mobile download cycles and the local row write.
#pragma once

#include "time/tdatetime.h"
#include "webclient/mirnrecs.h"

#include <QString>

#include <optional>
#include <stdexcept>

class ICallInHost;

// A downloaded record that cannot become a row: its time, employee id or id cannot be
// converted, or its date leaves 0001-01-01 .. 9999-12-31 in the dispatch time zone. The cycles
// log it with the record's description, count it as read and failed and go on with the next
// record.
class ECallInConvertError : public std::runtime_error {
public:
    explicit ECallInConvertError(const QString& message);

    // The whole message: what() ends at the first NUL of a record's text.
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// A downloaded page that is not a list page: not JSON, no 32-bit "totalCount", no "items"
// list. It ends the cycle of its list for the pass; the other list still runs.
class ECallInPageError : public std::runtime_error {
public:
    explicit ECallInPageError(const QString& message);

    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// ---- The download cycles --------------------------------------------------------------------

// The land-line call-in cycle: downloads, page by page, the land-line call-ins after
// GlbLandLineCallId, writes a LocalJEXMaster row for each one of a known employee and stores
// the position after every finished record. Stops at the host's stop checks. A page that is
// not a list page is logged and ends the cycle; a position file that cannot be written
// raises.
void ProcessLandLineCallInMainLine(ICallInHost& host);

// The mobile check-in cycle: the same for the mobile check-in/out events after
// GlbGpsPatrolId.
void ProcessRCheckInDataMainLine(ICallInHost& host);

// One downloaded page of the land-line (IsLandLine) or the mobile list as the cycle handles
// it: every record handled, the position moved and stored as the cycle does. True when the
// cycle would request the next page from position. Raises ECallInPageError for a page that
// is not a list page.
bool ProcessDownloadedPage(ICallInHost& host, bool IsLandLine, const QString& pageText,
                           QString& position);

// The descriptions of the current records used in log lines.
QString GetCurrentLandLineCallInInfoStr(const TLandLine& rec);
QString GetCurrentGpsPatrolINfoStr(const TGpsPatrol& rec);

// Store GlbLandLineCallId (GlbGpsPatrolId) as "LastLandLineCallId" ("LastGpsPatrolId") in the
// product's "qivsys.ini" (section "MIRN=" + GLbUrlWeb, only when the file exists) and in
// LastUsedDataIniFullFileName (section "MIRNWebHandler"). Raise EIniFileException when a file
// cannot be written.
void WriteLastLandLineCallInidToini();
void WriteLastGpsPatrol();

// A record's decimal text as a number: an optional sign and digits, blanks around them
// allowed; nothing when anything else is in it (a NUL too) or the value leaves 32 bits.
std::optional<int> RecordIntOf(const QString& text);

// True when a record id can be a stored position and a row's source: no control characters
// (they would break the position files' lines and the log's).
bool IsStorableRecordId(const QString& id);

// ---- The local call-in row write ------------------------------------------------------------

// Handles the host's current record (the land-line or the mobile one): counts it, converts
// its employee id, time and event code into the working fields and writes its row. True when
// the row is stored. Raises ECallInConvertError for an employee id or a time that cannot be
// converted and for a date outside 0001-01-01 .. 9999-12-31 after the conversion.
bool ProcessUrlData(ICallInHost& host, bool IsLandLine);

// A record time: year, month, day, hour, minute and second at the character positions 1-4,
// 6-7, 9-10, 12-13, 15-16 and 18-19 ("yyyy-mm-ddThh:nn:ss", anything after it ignored).
// Raises ECallInConvertError when a piece is not a number or the date or time does not exist.
TDateTime EnCodeDateAndT(const QString& text);

// The database part of ProcessUrlData: the abort checks, the row write and the success count.
bool LocalDataBaseProcessing(ICallInHost& host, bool IsLandLine);

// Copies LocalCallInDate and LocalCallInTime to ActualCallInDate and ActualCallInTime.
bool LocalToActualDateTime(ICallInHost& host);

// Appends and posts the LocalJEXMaster row of the working fields. A record already stored
// (same source, web service id, employee, call date, time and call type) is not written again
// and counts as written. False when an abort is seen before the post or the row cannot be
// written (then with a critical error).
bool WriteToJexMstL(ICallInHost& host, bool IsLandLine, bool StatusClosed, bool ProcessTypeManual);
