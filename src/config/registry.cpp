#include "registry.h"

#include "platform/ascii.h"
#include "util/inifiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace {

struct TRegKey {
    QString Path;
    QList<QPair<QString, QString>> Values;
};

QString Trimmed(const QString& s) {
    return s.trimmed();
}

QList<TRegKey> ReadKeys() {
    QList<TRegKey> keys;
    QFile file(RegistryFileName());
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = Trimmed(raw);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            keys.append(TRegKey{Trimmed(line.mid(1, line.size() - 2)), {}});
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0 && !keys.isEmpty()) {
            keys.last().Values.append({Trimmed(line.left(eq)), Trimmed(line.mid(eq + 1))});
        }
    }
    return keys;
}

bool WriteKeys(const QList<TRegKey>& keys) {
    const QString path = RegistryFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray text;
    for (const TRegKey& key : keys) {
        text += '[' + key.Path.toUtf8() + "]\n";
        for (const auto& [name, value] : key.Values)
            text += name.toUtf8() + '=' + value.toUtf8() + '\n';
        text += '\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

qsizetype FindKey(const QList<TRegKey>& keys, const QString& keyPath) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (platform::AsciiEqualsIgnoreCase(keys[i].Path, Trimmed(keyPath)))
            return i;
    }
    return -1;
}

bool IsBelow(const QString& path, const QString& keyPath) {
    const QString prefix = Trimmed(keyPath) + QLatin1Char('\\');
    return path.size() > prefix.size() &&
           platform::AsciiEqualsIgnoreCase(path.left(prefix.size()), prefix);
}

} // namespace

QString RegistryFileName() {
    const QString own = qEnvironmentVariable("VYX_REGISTRY_FILE");
    if (!own.isEmpty())
        return own;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vyx/registry.ini");
}

QString RegSubKeyPath(const QString& keyPath, const QString& subKey) {
    return subKey.isEmpty() ? keyPath : keyPath + QLatin1Char('\\') + subKey;
}

bool RegKeyExists(const QString& keyPath) {
    return FindKey(ReadKeys(), keyPath) >= 0;
}

bool RegReadInteger(const QString& keyPath, const QString& name, int& value) {
    const QList<TRegKey> keys = ReadKeys();
    const qsizetype at = FindKey(keys, keyPath);
    if (at < 0)
        return false;
    for (const auto& [valueName, text] : keys[at].Values) {
        if (!platform::AsciiEqualsIgnoreCase(valueName, name))
            continue;
        const std::optional<qint32> number = inifile::ParseInt(text);
        if (number)
            value = *number;
        return number.has_value();
    }
    return false;
}

bool RegWriteIntegers(const QString& keyPath, const QList<QPair<QString, int>>& values) {
    QList<TRegKey> keys = ReadKeys();
    qsizetype at = FindKey(keys, keyPath);
    if (at < 0) {
        keys.append(TRegKey{Trimmed(keyPath), {}});
        at = keys.size() - 1;
    }
    auto& stored = keys[at].Values;
    for (const auto& [name, number] : values) {
        const QString text = QString::number(number);
        const auto same = [&](const QPair<QString, QString>& v) {
            return platform::AsciiEqualsIgnoreCase(v.first, name);
        };
        if (auto it = std::find_if(stored.begin(), stored.end(), same); it != stored.end())
            it->second = text;
        else
            stored.append({name, text});
    }
    return WriteKeys(keys);
}

bool RegGetIntStat(const QString& keyPath, const QString& subKey, const QString& valueName) {
    int value = 0;
    if (!RegReadInteger(RegSubKeyPath(keyPath, subKey), valueName, value))
        return true;
    return value != 0;
}

bool RegNeedSaveStatus(const QString& keyPath, const QString& subKey) {
    return RegGetIntStat(keyPath, subKey, QStringLiteral("NeedSaveStatus"));
}

bool RegDeleteKey(const QString& keyPath) {
    QList<TRegKey> keys = ReadKeys();
    const qsizetype before = keys.size();
    keys.removeIf([&](const TRegKey& key) {
        return platform::AsciiEqualsIgnoreCase(key.Path, Trimmed(keyPath)) ||
               IsBelow(key.Path, keyPath);
    });
    if (keys.size() != before)
        WriteKeys(keys);
    return true;
}
