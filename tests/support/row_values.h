// A LocalJEXMaster row as the tests read it back.
#pragma once

#include <QMap>
#include <QString>

// A LocalJEXMaster row as the tests read it back: column name to stored text.
using Row = QMap<QString, QString>;

// The values every call-in row starts with, written on the given day by the handler id.
inline Row StartingValues(const QString& day, const QString& handlerId = QStringLiteral("CH01")) {
    return {{"Status", "C"},
            {"ProcessedType", "A"},
            {"OriginalProcessType", "A"},
            {"AutoProcessResult", "1"},
            {"ActivityState", "C"},
            {"ActivityDate", day},
            {"ClnId", "0"},
            {"SitID", "0"},
            {"SiteCode", ""},
            {"PstId", ""},
            {"PostNo", "0"},
            {"SchId", "0"},
            {"SchDate", "1899-12-30"},
            {"TznMatchLevel", "1"},
            {"TznId", "0"},
            {"BrnId", "0"},
            {"CompanyId", "1"},
            {"CallInCodeId", "1"},
            {"JEXActyHandlerID", ""},
            {"JEXCallHandlerID", handlerId},
            {"MessageAttached", "N"},
            {"MessageRead", "N"},
            {"MessageReadBy", ""},
            {"MessageReadDt", "1899-12-30"},
            {"MessageReadTime", "00:00:00"},
            {"AttachedMessageId", ""},
            {"ChangedBy", handlerId},
            {"ChangedDt", day}};
}

// The row with some values replaced or added.
inline Row With(Row row, const Row& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}
