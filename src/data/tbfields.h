// The stored form of a field value, shared by the fields and the table tool.
#pragma once

#include "tbdict.h"

#include "time/tdatetime.h"

#include <QString>
#include <QVariant>

class TtbTable;

// The stored form of a field value, shared by the fields and the table tool: null for a field
// never set; qint64 for integer, small-integer, auto-increment and boolean (0/1) fields; text
// for text fields (Windows-1252 characters, cut to the width), dates ('YYYY-MM-DD') and times
// ('HH:MM:SS'). Conversions that cannot be made raise EDatabaseError.
namespace tbstore {

// The text as it is stored, as the table tool reads and writes it; "" gives null.
QVariant FromText(const TtbFieldDef& def, const QString& text);
// The stored value as text ("" for null); the reverse of FromText.
QString ToText(const TtbFieldDef& def, const QVariant& stored);

QVariant FromInteger(const TtbFieldDef& def, qint64 value);
QVariant FromDateTime(const TtbFieldDef& def, TDateTime value);
// A key value given as an integer, a text or a date-time, in the field's stored form.
QVariant FromVariant(const TtbFieldDef& def, const QVariant& value);

} // namespace tbstore

// A field of a table component: a column of the current row. Reading a field of a closed
// table or of a calculated or lookup field gives the empty value; writing is allowed while
// the table inserts a row. A write that fails raises EDatabaseError and drops the pending
// row, so that a half-made row is never posted.
class TtbField {
public:
    TtbField(TtbTable& table, TtbFieldDef def);

    const QString& FieldName() const { return FDef.Name; }
    TtbFieldType DataType() const { return FDef.Type; }
    int Size() const { return FDef.Size; }
    TtbFieldKind FieldKind() const { return FDef.Kind; }
    const TtbFieldDef& Def() const { return FDef; }

    bool IsNull() const { return Stored().isNull(); }
    // The stored form (see tbstore).
    const QVariant& Value() const { return Stored(); }

    // Text fields: the text; numbers in decimal; dates and times in their stored form.
    QString AsString() const;
    int AsInteger() const;
    // Dates and times as day counts; 0 when empty.
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    // An empty text clears the field; a text longer than the width is cut.
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    // Date fields keep the day, time fields the time of day to the second.
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void Clear();

private:
    friend class TtbTable;
    template <typename Convert> void Write(Convert convert);
    [[noreturn]] void Refuse(const QString& what) const;
    // The value, once a refresh the table still owes the current row has been made.
    const QVariant& Stored() const;

    TtbTable& FTable;
    TtbFieldDef FDef;
    QVariant FValue;
};
