// The web service simulator as a process on a free loopback port.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// The web service simulator (tools/mirn-sim) as a process of its own on a free loopback port,
// with its control paths at hand: faults, recorded requests, held answers.
class MirnSimProcess {
public:
    explicit MirnSimProcess(const QString& dataFile, const QStringList& extraArguments = {});
    ~MirnSimProcess();
    MirnSimProcess(const MirnSimProcess&) = delete;
    MirnSimProcess& operator=(const MirnSimProcess&) = delete;

    bool Running() const { return FPort != 0; }
    QString Error() const { return FError; } // why it did not start
    quint16 Port() const { return FPort; }
    QString BaseUrl() const { return FBaseUrl; } // "http://127.0.0.1:PORT", no "/" at the end

    struct TAnswer {
        int status = 0; // 0: no HTTP answer
        QByteArray body;
    };
    // One exchange with the simulator, outside the web client.
    TAnswer Exchange(const QByteArray& method, const QString& path, const QByteArray& body = {},
                     const QList<QPair<QByteArray, QByteArray>>& headers = {});

    bool AddFault(const QJsonObject& fault);
    bool Reset();   // faults off, recorded requests forgotten
    bool Release(); // held (delayed) answers go out now
    QJsonArray Requests();

    // Called with each line the simulator prints from now on (while events are processed).
    void OnLine(std::function<void(const QString&)> fn) { FOnLine = std::move(fn); }

    // A data file's JSON with this account and these lists.
    static QByteArray DataJson(const QString& tenancyName, const QString& userName,
                               const QString& password, const QJsonArray& landLineCalls,
                               const QJsonArray& gpsPatrols);

private:
    bool Start(const QString& dataFile, const QStringList& extraArguments);
    void ReadLines();

    QProcess FProcess;
    std::unique_ptr<QNetworkAccessManager> FManager;
    QByteArray FPartial;
    QString FError;
    QString FBaseUrl;
    quint16 FPort = 0;
    std::function<void(const QString&)> FOnLine;
};
