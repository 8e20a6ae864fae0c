#pragma once

// What every fuzz target shares: a check that ends the run as a finding, a private temporary
// folder for the target's files and an application object for Qt.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// A result that breaks a rule is a finding like a crash: libFuzzer keeps the input.
inline void FuzzCheck(bool holds, const char* rule, const QString& detail = QString()) {
    if (holds)
        return;
    std::fprintf(stderr, "finding: %s %s\n", rule, qPrintable(detail));
    std::abort();
}

// The folder lives as long as the process.
inline const QString& FuzzFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

inline void FuzzApplication() {
    static int argc = 1;
    static char name[] = "tavl-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
