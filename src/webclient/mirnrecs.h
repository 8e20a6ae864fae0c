// The downloaded records: a land-line call-in and a mobile event.
#pragma once

#include <QJsonArray>
#include <QString>

// The downloaded records: one land-line call-in and one mobile check-in/out event, as texts
// of at most RecordFieldChars characters of the single-byte code page (Windows-1252).

inline constexpr qsizetype RecordFieldChars = 255;

struct TLandLine {
    QString callInTime; // UTC
    QString callFromPhoneNo;
    QString callToPhoneNo;
    QString eventType;
    QString callInType;
    QString eventTypeName;
    QString callInTypeName;
    QString employeeId; // the web service's own employee id
    QString employeeFirstName;
    QString employeeLastName;
    QString callerId;
    QString isDeleted;
    QString deleterUserId;
    QString deletionTime;
    QString lastModificationTime;
    QString lastModifierUserId;
    QString creationTime;
    QString creatorUserId;
    QString LandLineLogID;       // the record's id in the web service
    QString LandLineCallInEmpId; // the employee's id in the product's tables

    bool operator==(const TLandLine&) const = default;
};

struct TGpsPatrol {
    QString TrackTime; // UTC
    QString latitude;
    QString longitude;
    QString direction;
    QString LandLineCallInEmpId; // the employee's id in the product's tables
    QString employeeId;          // the web service's own employee id
    QString employeeFirstName;
    QString employeeLastName;
    QString deviceHardwareId;
    QString appType;
    QString appTypeName;
    QString eventType;
    QString eventTypeName;
    QString tagType;
    QString tagTypeName;
    QString tagValue;
    QString textType;
    QString textTypeName;
    QString textValue;
    QString Address;
    QString isDeleted;
    QString deleterUserId;
    QString deletionTime;
    QString lastModificationTime;
    QString lastModifierUserId;
    QString creationTime;
    QString creatorUserId;
    QString ID; // the event's id in the web service

    bool operator==(const TGpsPatrol&) const = default;
};

// Fills every field of the record from the element at idx (from 0) of the page's "items": a
// member's text as the web client reads it ("null" when missing or null), converted to the
// single-byte code page and cut to RecordFieldChars. False, with the record left as it was,
// when there is no such element, it is not an object, or its "id" is a whole number beyond
// 64 bits (read rounded, its text would not be the id the service sent).
bool SpliteLandLine(TLandLine& iRec, const QJsonArray& sLandLineArr, int idx);
bool SpliteGpsPatrol(TGpsPatrol& iRec, const QJsonArray& sGpsPatrolArr, int idx);
