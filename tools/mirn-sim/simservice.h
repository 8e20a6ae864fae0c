// The simulated service's paths and answers.
#pragma once

#include "simdata.h"
#include "simhttp.h"

#include <QJsonArray>
#include <QList>
#include <QSet>

#include <optional>

namespace mirnsim {

// The service's paths.
inline constexpr char LoginPath[] = "/api/Login";
inline constexpr char LandLinePath[] = "/api/services/mirn/qivLandLineCall/GetLandLineCallList";
inline constexpr char GpsPatrolPath[] = "/api/services/mirn/qivGpsPatrol/GetCheckInOrOutList";

// A fault switched on for tests and demos. target: "login", "landLine", "gpsPatrol",
// "lists" (both lists) or "any"; kind: see README.md.
struct SimFault {
    QString target;
    QString kind;
    int status = 0; // 0: the kind's own status
    QString message = QStringLiteral("Simulated failure");
    QString details = QStringLiteral("Switched on in mirn-sim");
    QByteArray body;
    QString location; // where "redirect" sends the client; empty: the same path again
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 40000;
    qint64 bytes = 16 * 1024 * 1024 + 1;
    bool declareLength = true;
    int times = -1; // how many requests it affects; -1: until switched off
};

// A fault from its JSON object ({"target": ..., "kind": ..., ...}) or from the command-line
// form TARGET:KIND[:VALUE] (VALUE: the status, the delay in ms or the size in bytes).
bool FaultFromJson(const QJsonObject& object, SimFault& fault, QString& error);
bool FaultFromArgument(const QString& argument, SimFault& fault, QString& error);

// The simulated service: answers each request and records the ones for the service's paths.
// Control paths under "/_sim/" switch faults on and off and give the recorded requests.
class SimService {
public:
    explicit SimService(SimData data);

    SimReply Handle(const SimRequest& request);

    void AddFault(const SimFault& fault) { FFaults.append(fault); }
    // Each list shows only its first n items at first, and n more whenever an answer has
    // reached the last one shown: a client that keeps up finds n new items per list each time
    // (the memory benchmark's steady trickle). 0 shows everything at once.
    void SetTrickle(int n) { FTrickle = n; }
    const QJsonArray& Requests() const { return FRequests; }

    // Requests kept for /_sim/requests; older ones are dropped.
    static constexpr qsizetype MaxRecordedRequests = 1000;

private:
    SimReply HandleControl(const SimRequest& request);
    SimReply AddFaults(const QByteArray& body);
    SimReply HandleLogin(const SimRequest& request);
    SimReply HandleList(const QJsonArray& items, qsizetype& shown, const SimRequest& request);
    std::optional<SimReply> TakeFault(const QString& target, const SimRequest& request);
    SimReply FaultReply(const SimFault& fault, const QString& target, const SimRequest& request);
    SimReply NormalReply(const QString& target, const SimRequest& request);
    bool Authorized(const SimRequest& request) const;
    void Record(const SimRequest& request);
    QString IssueTicket();

    SimData FData;
    QList<SimFault> FFaults;
    QJsonArray FRequests;
    QSet<QString> FIssuedTickets;
    int FTrickle = 0;
    qsizetype FShownLandLine = 0;
    qsizetype FShownGpsPatrol = 0;
};

// The envelope of a failed call: {"success": false, "error": {"message", "details"}, ...}.
QJsonObject ErrorEnvelope(const QString& message, const QString& details);
QByteArray ErrorBody(const QString& message, const QString& details);

} // namespace mirnsim
