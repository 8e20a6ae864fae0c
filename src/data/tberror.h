// The database error kind of the table layer.
#pragma once

#include <QString>

#include <stdexcept>

// The database error kind: every failure of the table layer (a folder that cannot be used, a
// missing table file, an engine error, a field that does not exist or cannot take a value)
// raises it. Callers catch this kind and show or log its message.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message);

    QString Message() const { return QString::fromUtf8(what()); }
};
