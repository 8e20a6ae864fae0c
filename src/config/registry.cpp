// The family's registry kept in one INI-format file.
#include "registry.h"

#include "platform/ascii.h"
#include "util/inifiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

QString Trimmed(const QString& s) {
    return s.trimmed();
}

// The key is trimmed and letter case is ignored. For key "A\B", both "a\b" and "A\B\C" match, but
// "A\BC" does not, because the prefix needs the backslash. "A\B\" alone does not match either,
// because it must be longer than the prefix.
bool IsKeyOrBelow(const QString& path, const QString& keyPath) {
    const QString key = Trimmed(keyPath);
    const QString prefix = key + QLatin1Char('\\');
    return platform::AsciiEqualsIgnoreCase(path, key) ||
           (path.size() > prefix.size() &&
            platform::AsciiEqualsIgnoreCase(path.left(prefix.size()), prefix));
}

} // namespace

// A variable that is set but empty counts as unset, so the next fallback is used.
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

// Reads the file's section names again on every call. Only keyPath is trimmed, not the section
// names.
bool RegKeyExists(const QString& keyPath) {
    const QStringList keys = GetIniSectionNames(RegistryFileName());
    return std::any_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
        return platform::AsciiEqualsIgnoreCase(key, Trimmed(keyPath));
    });
}

// value keeps its earlier content when ParseInt gives no number, which covers both a missing entry
// and a non-numeric one.
bool RegReadInteger(const QString& keyPath, const QString& name, int& value) {
    const std::optional<qint32> number =
        inifile::ParseInt(GetIniStr(RegistryFileName(), keyPath, name));
    if (number)
        value = *number;
    return number.has_value();
}

bool RegWriteIntegers(const QString& keyPath, const QList<QPair<QString, int>>& values) {
    const QString file = RegistryFileName();
    // Creates the folder first, so that the first write into a fresh configuration folder can
    // succeed.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QList<QPair<QString, QString>> texts;
    for (const auto& [name, number] : values)
        texts.append({name, QString::number(number)});
    try {
        SetIniValues(file, keyPath, texts);
    } catch (const EIniFileException&) {
        return false; // registry failures are silent: nothing more is written
    }
    return true;
}

// A missing key, a missing value or a non-integer text all count as true. Only a stored 0 gives
// false.
bool RegGetIntStat(const QString& keyPath, const QString& subKey, const QString& valueName) {
    int value = 0;
    if (!RegReadInteger(RegSubKeyPath(keyPath, subKey), valueName, value))
        return true;
    return value != 0;
}

bool RegNeedSaveStatus(const QString& keyPath, const QString& subKey) {
    return RegGetIntStat(keyPath, subKey, QStringLiteral("NeedSaveStatus"));
}

// Answers true even when EraseIniSections throws and the key stays.
bool RegDeleteKey(const QString& keyPath) {
    try {
        EraseIniSections(RegistryFileName(),
                         [&](const QString& key) { return IsKeyOrBelow(key, keyPath); });
    } catch (const EIniFileException&) {
        // a registry that cannot be changed leaves the key in place, silently
    }
    return true;
}
