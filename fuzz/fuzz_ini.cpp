// The INI routines over a file's bytes: reading, writing a value back and reading it again,
// section names and removal. What reads back after a write is a fixed point, the file routines
// agree with the text routines, and a write adds no section.
#include "fuzz_support.h"

#include "util/inifiles.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first two lines name the section and the key, the third is the value, the rest is
    // the file.
    const QList<QByteArray> head = input.split('\n');
    if (head.size() < 4)
        return 0;
    const QString section = QString::fromUtf8(head[0]);
    const QString key = QString::fromUtf8(head[1]);
    const QString value = QString::fromUtf8(head[2]);
    const QByteArray content = input.mid(head[0].size() + head[1].size() + head[2].size() + 3);

    inifile::SectionNames(content);
    inifile::ReadValue(content, section, key);
    inifile::ParseInt(value);
    if (!inifile::WriteProblem(section, key, value).isEmpty())
        return 0;
    const QByteArray written = inifile::WriteValue(content, section, key, value);
    const std::optional<QString> back = inifile::ReadValue(written, section, key);
    inifile::RemoveSections(written, [&](const QString& name) { return name == section; });
    // The format trims blanks and control characters around a value and takes one pair of
    // quotes off: such a value cannot come back through a second write.
    const auto edge = [](QChar c) { return c.unicode() <= 32 || c == u'"' || c == u'\''; };
    if (!back || back->isEmpty() || edge(back->front()) || edge(back->back()))
        return 0;
    // What reads back is a fixed point: writing it again changes nothing a reader sees.
    const QByteArray again = inifile::WriteValue(written, section, key, *back);
    FuzzCheck(inifile::ReadValue(again, section, key) == back, "a value read back changes", *back);
    FuzzCheck(inifile::SectionNames(again) == inifile::SectionNames(written),
              "writing a value changes the sections");

    // The same through a real file.
    const QString file = FuzzFolder() + QStringLiteral("fuzz.ini");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    out.write(content);
    out.close();
    try {
        GetIniStr(file, section, key);
        GetIniSectionNames(file);
        SetIniStr(file, section, key, value);
        FuzzCheck(GetIniStr(file, section, key) == *back, "the file gives another value",
                  GetIniStr(file, section, key) + QStringLiteral(" <> ") + *back);
    } catch (const EIniFileException&) {
        // A file that cannot be read or written is reported, not a finding.
    }
    return 0;
}
