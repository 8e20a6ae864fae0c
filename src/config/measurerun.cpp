/*
 * Reads an optional environment override of the idle wait between passes and otherwise falls back
 * to the configured minutes. MeasurementIdleSeconds validates the variable,
 * IdleSecondsBetweenPasses chooses between the override and the configuration, and
 * MeasurementIdleNote uses the same reading to build the log line for an accepted or a refused
 * value.
 */
#include "measurerun.h"

#include "JexGLB.h"

#include <QByteArray>

namespace {

// A day: anything longer is no shortening.
constexpr int MaxMeasureIdleSeconds = 86400;

std::optional<int> ParseSeconds(const QByteArray& value) {
    bool ok = false;
    // " 42 " gives 42, while "-1", "90000" or "1.5" give nullopt.
    const int seconds = value.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > MaxMeasureIdleSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace

std::optional<int> MeasurementIdleSeconds() {
    if (!qEnvironmentVariableIsSet(MeasureIdleVariable))
        return std::nullopt;
    return ParseSeconds(qgetenv(MeasureIdleVariable));
}

int IdleSecondsBetweenPasses() {
    // When the variable is unset and GlbMirnWebHandlerIdlTime is 5, this gives 300.
    return MeasurementIdleSeconds().value_or(GlbMirnWebHandlerIdlTime * 60);
}

QString MeasurementIdleNote() {
    if (!qEnvironmentVariableIsSet(MeasureIdleVariable))
        return QString();
    const QString name = QString::fromLatin1(MeasureIdleVariable);
    if (const std::optional<int> seconds = MeasurementIdleSeconds())
        return QStringLiteral("Measurement run: the idle wait between passes is %1 seconds (%2)")
            .arg(*seconds)
            .arg(name);
    return QStringLiteral("%1 is not a whole number of seconds from 0 to %2 (\"%3\"): it is "
                          "ignored and the configured idle wait is used")
        .arg(name)
        .arg(MaxMeasureIdleSeconds)
        .arg(QString::fromLocal8Bit(qgetenv(MeasureIdleVariable)));
}
