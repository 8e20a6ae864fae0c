#pragma once

#include <QString>

#include <optional>

// Measurement runs only (the benchmark scripts): TAVL_MEASURE_IDLE_SECONDS, a whole number of
// 0 or more, replaces the idle wait between passes, which the settings never make shorter
// than a minute. Unset, the handler idles as configured.
inline constexpr const char* MeasureIdleVariable = "TAVL_MEASURE_IDLE_SECONDS";

// The measurement's idle seconds when the variable holds a valid value.
std::optional<int> MeasurementIdleSeconds();

// The idle wait between passes in seconds: the measurement's value, else the configured
// minutes (GlbMirnWebHandlerIdlTime) times 60.
int IdleSecondsBetweenPasses();

// The line that tells the log a measurement run has shortened the idle wait, or that the
// variable's value was refused; empty when the variable is not set.
QString MeasurementIdleNote();
