// Tests of the downloaded records.
#include "webclient_fixture.h"

#include "webclient/mirnrecs.h"

#include <QJsonDocument>

namespace {

// QJsonDocument::array() gives an empty array when the text is not valid JSON or is not an array,
// so a case built from such text reads as an empty list.
QJsonArray Items(const char* json) {
    return QJsonDocument::fromJson(json).array();
}

// An item whose every member holds its own name.
QJsonObject SelfNamedItem(const QStringList& members) {
    // Because each value equals its key, a field that ends up holding "firstName" shows which JSON
    // member filled it, and a swapped or wrong member shows up as a misplaced name.
    QJsonObject item;
    for (const QString& member : members)
        item.insert(member, member);
    return item;
}

} // namespace

// Each field is filled from a self-named item and then compared as one joined text in declaration
// order, so a single failure message shows every member that landed in the wrong field.
TEST(DownloadedRecords, FieldsComeFromTheirMembersInOrder) {
    TLandLine landLine;
    // Index 0 selects the only item in the one-element list.
    ASSERT_TRUE(SpliteLandLine(landLine, {SelfNamedItem({"callInTime",
                                                         "callFromPhoneNo",
                                                         "callToPhoneNo",
                                                         "eventType",
                                                         "callInType",
                                                         "eventTypeName",
                                                         "callInTypeName",
                                                         "employeeId",
                                                         "firstName",
                                                         "lastName",
                                                         "callerId",
                                                         "isDeleted",
                                                         "deleterUserId",
                                                         "deletionTime",
                                                         "lastModificationTime",
                                                         "lastModifierUserId",
                                                         "creationTime",
                                                         "creatorUserId",
                                                         "id",
                                                         "landLineCallInId"})},
                               0));
    // The order here follows the member list above; several fields have names that differ from
    // their members: firstName fills employeeFirstName, lastName fills employeeLastName, id fills
    // LandLineLogID and landLineCallInId fills LandLineCallInEmpId.
    const QStringList landLineFields = {
        landLine.callInTime,         landLine.callFromPhoneNo,    landLine.callToPhoneNo,
        landLine.eventType,          landLine.callInType,         landLine.eventTypeName,
        landLine.callInTypeName,     landLine.employeeId,         landLine.employeeFirstName,
        landLine.employeeLastName,   landLine.callerId,           landLine.isDeleted,
        landLine.deleterUserId,      landLine.deletionTime,       landLine.lastModificationTime,
        landLine.lastModifierUserId, landLine.creationTime,       landLine.creatorUserId,
        landLine.LandLineLogID,      landLine.LandLineCallInEmpId};
    EXPECT_EQ(landLineFields.join(","),
              "callInTime,callFromPhoneNo,callToPhoneNo,eventType,callInType,eventTypeName,"
              "callInTypeName,employeeId,firstName,lastName,callerId,isDeleted,deleterUserId,"
              "deletionTime,lastModificationTime,lastModifierUserId,creationTime,creatorUserId,"
              "id,landLineCallInId");

    TGpsPatrol gps;
    ASSERT_TRUE(SpliteGpsPatrol(
        gps,
        {SelfNamedItem(
            {"trackTime",          "latitude",      "longitude",     "direction",
             "landLineCallInId",   "employeeId",    "firstName",     "lastName",
             "deviceHardwareId",   "appType",       "appTypeName",   "eventType",
             "eventTypeName",      "tagType",       "tagTypeName",   "tagValue",
             "textType",           "textTypeName",  "textValue",     "address",
             "isDeleted",          "deleterUserId", "deletionTime",  "lastModificationTime",
             "lastModifierUserId", "creationTime",  "creatorUserId", "id"})},
        0));
    // The same mapping check for the GPS record, where trackTime fills TrackTime, address fills
    // Address, landLineCallInId fills LandLineCallInEmpId and id fills ID.
    const QStringList gpsFields = {gps.TrackTime,
                                   gps.latitude,
                                   gps.longitude,
                                   gps.direction,
                                   gps.LandLineCallInEmpId,
                                   gps.employeeId,
                                   gps.employeeFirstName,
                                   gps.employeeLastName,
                                   gps.deviceHardwareId,
                                   gps.appType,
                                   gps.appTypeName,
                                   gps.eventType,
                                   gps.eventTypeName,
                                   gps.tagType,
                                   gps.tagTypeName,
                                   gps.tagValue,
                                   gps.textType,
                                   gps.textTypeName,
                                   gps.textValue,
                                   gps.Address,
                                   gps.isDeleted,
                                   gps.deleterUserId,
                                   gps.deletionTime,
                                   gps.lastModificationTime,
                                   gps.lastModifierUserId,
                                   gps.creationTime,
                                   gps.creatorUserId,
                                   gps.ID};
    EXPECT_EQ(gpsFields.join(","),
              "trackTime,latitude,longitude,direction,landLineCallInId,employeeId,firstName,"
              "lastName,deviceHardwareId,appType,appTypeName,eventType,eventTypeName,tagType,"
              "tagTypeName,tagValue,textType,textTypeName,textValue,address,isDeleted,"
              "deleterUserId,deletionTime,lastModificationTime,lastModifierUserId,creationTime,"
              "creatorUserId,id");
}

// Each case puts the same value into both callFromPhoneNo and address, so one expected text checks
// the conversion of both record types.
TEST(DownloadedRecords, MemberTextsAreConvertedAndCut) {
    // 300 characters is longer than the 255 that a field keeps, so this case shows the cut to the
    // first 255.
    const QString longText(300, QLatin1Char('x'));
    // In the cases, a missing member and a JSON null both read as the text "null", while an empty
    // string stays empty. Numbers keep their JSON form: 9007199254740993 is 2^53+1, which a double
    // cannot hold, so the expected last digit 3 shows the value is not rounded through a double.
    // Objects and arrays come back as compact JSON. Characters outside the code page become "?"
    // (the emoji counts as one character although it is a surrogate pair), while the euro sign and
    // u-umlaut are kept.
    const struct {
        const char* name;
        QJsonObject item; // its "callFromPhoneNo" and "address" members
        QString expected;
    } cases[] = {
        {"missing", {}, "null"},
        {"null", {{"callFromPhoneNo", QJsonValue::Null}, {"address", QJsonValue::Null}}, "null"},
        {"text", {{"callFromPhoneNo", " +1 555 "}, {"address", " +1 555 "}}, " +1 555 "},
        {"empty", {{"callFromPhoneNo", ""}, {"address", ""}}, ""},
        {"whole number", {{"callFromPhoneNo", 123}, {"address", 123}}, "123"},
        {"large id",
         QJsonDocument::fromJson(R"({"callFromPhoneNo":9007199254740993,)"
                                 R"("address":9007199254740993})")
             .object(),
         "9007199254740993"},
        {"fraction", {{"callFromPhoneNo", -74.0061}, {"address", -74.0061}}, "-74.0061"},
        {"true", {{"callFromPhoneNo", true}, {"address", true}}, "true"},
        {"false", {{"callFromPhoneNo", false}, {"address", false}}, "false"},
        {"object",
         {{"callFromPhoneNo", QJsonObject{{"n", "\u00e9"}}},
          {"address", QJsonObject{{"n", "\u00e9"}}}},
         "{\"n\":\"\u00e9\"}"},
        {"array",
         {{"callFromPhoneNo", QJsonArray{1, "x"}}, {"address", QJsonArray{1, "x"}}},
         "[1,\"x\"]"},
        {"300 characters",
         {{"callFromPhoneNo", longText}, {"address", longText}},
         longText.left(255)},
        {"outside the code page",
         {{"callFromPhoneNo", "\u20ac \u00fc \u03a9 \U0001F600"},
          {"address", "\u20ac \u00fc \u03a9 \U0001F600"}},
         "\u20ac \u00fc ? ?"},
    };
    // SCOPED_TRACE adds the case name to any failure message, and ASSERT_TRUE ends the whole test
    // at the first read that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLandLine landLine;
        ASSERT_TRUE(SpliteLandLine(landLine, {c.item}, 0));
        EXPECT_EQ(landLine.callFromPhoneNo, c.expected);
        TGpsPatrol gps;
        ASSERT_TRUE(SpliteGpsPatrol(gps, {c.item}, 0));
        EXPECT_EQ(gps.Address, c.expected);
        // Every other member is missing.
        EXPECT_EQ(landLine.LandLineCallInEmpId, "null");
        EXPECT_EQ(gps.ID, "null");
    }
}

// A read that fails must return false without touching any field, for an index out of range and
// for an element that is not an object.
TEST(DownloadedRecords, AnElementThatCannotBeReadLeavesTheRecordAsItWas) {
    const struct {
        const char* name;
        QJsonArray items;
        int idx;
    } cases[] = {
        {"past the end", Items(R"([{"id":1},{"id":2}])"), 2},
        {"negative", Items(R"([{"id":1}])"), -1},
        {"empty list", QJsonArray(), 0},
        {"null element", Items(R"([null])"), 0},
        {"text element", Items(R"(["id"])"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLandLine landLine;
        // The record is filled with real values first, so a failed read that resets the fields to
        // their defaults would be caught and would not pass unnoticed.
        ASSERT_TRUE(SpliteLandLine(landLine, Items(R"([{"id":7,"firstName":"Ann"}])"), 0));
        const TLandLine before = landLine;
        EXPECT_FALSE(SpliteLandLine(landLine, c.items, c.idx));
        EXPECT_TRUE(landLine == before);

        TGpsPatrol gps;
        ASSERT_TRUE(SpliteGpsPatrol(gps, Items(R"([{"id":8,"address":"Main St"}])"), 0));
        const TGpsPatrol gpsBefore = gps;
        EXPECT_FALSE(SpliteGpsPatrol(gps, c.items, c.idx));
        EXPECT_TRUE(gps == gpsBefore);
    }
}

// A second read must overwrite every field, so members that are absent from the next item become
// "null" and the old values are not kept.
TEST(DownloadedRecords, EveryFieldIsRefilledFromTheNextItem) {
    const QJsonArray items = Items(R"([{"id":7,"firstName":"Ann","lastName":"Lee"},{"id":8}])");
    TLandLine landLine;
    ASSERT_TRUE(SpliteLandLine(landLine, items, 0));
    EXPECT_EQ(landLine.employeeFirstName, "Ann");
    // Item 1 holds only "id":8, so the numeric id reads as "8" and both names lose "Ann" and
    // "Lee".
    ASSERT_TRUE(SpliteLandLine(landLine, items, 1));
    EXPECT_EQ(landLine.LandLineLogID, "8");
    EXPECT_EQ(landLine.employeeFirstName, "null");
    EXPECT_EQ(landLine.employeeLastName, "null");
}
