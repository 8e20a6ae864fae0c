// The exchange with the MIRN web service.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

// The exchange with the MIRN web service: a login for a ticket, then one list request that
// carries the ticket. Every request address is the base address immediately followed by the
// path (a base address that ends in "/" gives "//api"). Results are a Boolean and a text;
// nothing is raised to the caller. The password and the ticket never appear in a message.

inline constexpr char LoginApiPath[] = "/api/Login";
inline constexpr char LandLineApiPath[] = "/api/services/mirn/qivLandLineCall/GetLandLineCallList";
inline constexpr char GpsPatrolApiPath[] = "/api/services/mirn/qivGpsPatrol/GetCheckInOrOutList";

// The login with GlbTencyName, GlbUserName and GlbPassword at GLbUrlWeb. True: GlbToken holds
// the ticket. False: ExMsg holds the reason and GlbToken is cleared first (ExMsg may be
// GlbToken itself, which then holds the reason).
bool GetToken(QString& ExMsg);

// One page of the land-line call-ins (mobile check-in/out events) after lastID: true with the
// JSON text of the response's "result", false with the reason.
bool GetLandLineCall(const QString& APIUrl, const QString& maxResultCount, const QString& lastID,
                     const QString& skipCount, QString& sLandLindData);
bool GetGpsPatrol(const QString& APIUrl, const QString& maxResultCount, const QString& lastID,
                  const QString& skipCount, QString& sGpsPatrolData);

// The login body: {"tenancyName", "usernameOrEmailAddress", "password"}, all strings.
QString MakeLoginBody(const QString& UserName, const QString& Password, const QString& TencyName);

// The list requests. Each logs in anew, so one page costs two exchanges.
class TuUpdateJexWeb {
public:
    bool GetLandLineDataRtn(const QString& APIUrl, const QString& maxResultCount,
                            const QString& lastID, const QString& skipCount,
                            QString& sLandLindData);
    bool GetGpsPatrolRtn(const QString& APIUrl, const QString& maxResultCount,
                         const QString& lastID, const QString& skipCount, QString& sGpsPatrolData);

    // The list body: {"lastDwlId", "maxResultCount", "skipCount"}, all strings. sDt and Edt
    // are accepted and not used.
    QString MakeEmpLogin(const QString& lastID, const QString& imaxResultCount,
                         const QString& iskipCount, const QString& sDt, const QString& Edt) const;

    // Appends the list request's own header lines: "charset: UTF-8" and
    // "Authorization:bearer " + GlbToken.
    void ConstructHeader(QObject* Sender, const QString& Method, QStringList& Headers) const;
};
