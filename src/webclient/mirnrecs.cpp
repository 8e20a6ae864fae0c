// Turning list items into downloaded records.
#include "mirnrecs.h"

#include "jsontext.h"
#include "util/ansi.h"

#include <QJsonObject>

#include <array>
#include <cmath>
#include <utility>

namespace {

// Pairs a JSON member name with a pointer to the record's QString field that receives its text, so
// one table drives Splite for each record type.
template <typename TRec> using TFieldMember = std::pair<const char*, QString TRec::*>;

// The JSON member of each field, in the records' order.
const std::array<TFieldMember<TLandLine>, 20> LandLineMembers = {{
    {"callInTime", &TLandLine::callInTime},
    {"callFromPhoneNo", &TLandLine::callFromPhoneNo},
    {"callToPhoneNo", &TLandLine::callToPhoneNo},
    {"eventType", &TLandLine::eventType},
    {"callInType", &TLandLine::callInType},
    {"eventTypeName", &TLandLine::eventTypeName},
    {"callInTypeName", &TLandLine::callInTypeName},
    {"employeeId", &TLandLine::employeeId},
    {"firstName", &TLandLine::employeeFirstName},
    {"lastName", &TLandLine::employeeLastName},
    {"callerId", &TLandLine::callerId},
    {"isDeleted", &TLandLine::isDeleted},
    {"deleterUserId", &TLandLine::deleterUserId},
    {"deletionTime", &TLandLine::deletionTime},
    {"lastModificationTime", &TLandLine::lastModificationTime},
    {"lastModifierUserId", &TLandLine::lastModifierUserId},
    {"creationTime", &TLandLine::creationTime},
    {"creatorUserId", &TLandLine::creatorUserId},
    {"id", &TLandLine::LandLineLogID},
    {"landLineCallInId", &TLandLine::LandLineCallInEmpId},
}};

// Each array's size must equal its number of entries. Both tables map "landLineCallInId" to
// LandLineCallInEmpId, and "firstName" and "lastName" to the employee name fields.
const std::array<TFieldMember<TGpsPatrol>, 28> GpsPatrolMembers = {{
    {"trackTime", &TGpsPatrol::TrackTime},
    {"latitude", &TGpsPatrol::latitude},
    {"longitude", &TGpsPatrol::longitude},
    {"direction", &TGpsPatrol::direction},
    {"landLineCallInId", &TGpsPatrol::LandLineCallInEmpId},
    {"employeeId", &TGpsPatrol::employeeId},
    {"firstName", &TGpsPatrol::employeeFirstName},
    {"lastName", &TGpsPatrol::employeeLastName},
    {"deviceHardwareId", &TGpsPatrol::deviceHardwareId},
    {"appType", &TGpsPatrol::appType},
    {"appTypeName", &TGpsPatrol::appTypeName},
    {"eventType", &TGpsPatrol::eventType},
    {"eventTypeName", &TGpsPatrol::eventTypeName},
    {"tagType", &TGpsPatrol::tagType},
    {"tagTypeName", &TGpsPatrol::tagTypeName},
    {"tagValue", &TGpsPatrol::tagValue},
    {"textType", &TGpsPatrol::textType},
    {"textTypeName", &TGpsPatrol::textTypeName},
    {"textValue", &TGpsPatrol::textValue},
    {"address", &TGpsPatrol::Address},
    {"isDeleted", &TGpsPatrol::isDeleted},
    {"deleterUserId", &TGpsPatrol::deleterUserId},
    {"deletionTime", &TGpsPatrol::deletionTime},
    {"lastModificationTime", &TGpsPatrol::lastModificationTime},
    {"lastModifierUserId", &TGpsPatrol::lastModifierUserId},
    {"creationTime", &TGpsPatrol::creationTime},
    {"creatorUserId", &TGpsPatrol::creatorUserId},
    {"id", &TGpsPatrol::ID},
}};

// A whole number beyond 64 bits reaches the JSON reading rounded: its text would be an id the
// service never sent, so the record cannot be read.
bool IsRoundedWholeNumber(const QJsonValue& value) {
    // Only a JSON number can be rounded; an id sent as a string keeps its digits.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // All four tests must hold: the number is finite, whole, at least 2^63 in magnitude and
    // written with an exponent. 1e19 passes the first three, so its text decides. A whole number
    // below 2^63, such as 42, fails the magnitude test and is read.
    return std::isfinite(number) && std::trunc(number) == number &&
           std::fabs(number) >= 9223372036854775808.0 &&
           JsonValueText(value).contains(QLatin1Char('e'), Qt::CaseInsensitive);
}

template <typename TRec, size_t N>
bool Splite(TRec& iRec, const std::array<TFieldMember<TRec>, N>& members, const QJsonArray& items,
            int idx) {
    // Every check comes before any field is written, which is why a false result leaves the record
    // as it was. A negative or too large idx is refused here rather than passed to at().
    if (idx < 0 || idx >= items.size() || !items.at(idx).isObject())
        return false;
    const QJsonObject item = items.at(idx).toObject();
    // Only "id" is checked. Any other member that is a huge number is stored as the text of its
    // rounded value.
    if (IsRoundedWholeNumber(item.value(QLatin1String("id"))))
        return false;
    for (const auto& [member, field] : members)
        iRec.*field = AnsiFit(JsonValueText(item.value(QLatin1String(member))), RecordFieldChars);
    return true;
}

} // namespace

// The table picks the fields; the checks and their order are shared by both record types.
bool SpliteLandLine(TLandLine& iRec, const QJsonArray& sLandLineArr, int idx) {
    return Splite(iRec, LandLineMembers, sLandLineArr, idx);
}

bool SpliteGpsPatrol(TGpsPatrol& iRec, const QJsonArray& sGpsPatrolArr, int idx) {
    return Splite(iRec, GpsPatrolMembers, sGpsPatrolArr, idx);
}
