// The machine-wide registry of the family, kept in one key-store file.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The machine-wide registry of the family, kept in one key-store file: $VYX_REGISTRY_FILE,
// else $XDG_CONFIG_HOME/vyx/registry.ini, else ~/.config/vyx/registry.ini. A section per key
// path (backslash-separated, letter case ignored), values as name=<decimal>. Every write
// replaces the file atomically. Failures are silent, as registry failures are for the
// handler: reads answer "missing", writes write nothing.

QString RegistryFileName();

bool RegKeyExists(const QString& keyPath);

// True when the value exists and reads as an integer (value is then set).
bool RegReadInteger(const QString& keyPath, const QString& name, int& value);

// Creates the key when missing and writes the values in order; false when the file cannot be
// written.
bool RegWriteIntegers(const QString& keyPath, const QList<QPair<QString, int>>& values);

// True by default; when keyPath + "\" + subKey (keyPath alone for an empty sub-key) exists
// and the value reads as an integer: whether that integer is not 0.
bool RegGetIntStat(const QString& keyPath, const QString& subKey, const QString& valueName);

// RegGetIntStat with the value "NeedSaveStatus".
bool RegNeedSaveStatus(const QString& keyPath, const QString& subKey);

// Deletes the key and every key below it, if present; always true.
bool RegDeleteKey(const QString& keyPath);

// keyPath + "\" + subKey, or keyPath alone when the sub-key is empty.
QString RegSubKeyPath(const QString& keyPath, const QString& subKey);
