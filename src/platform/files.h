// File names of the family resolved without regard to letter case.
#pragma once

#include <QString>

namespace platform {

// The family spells its file names in several letter cases ("TAVL.INI", "Tavl.ini"): the
// path of the existing file in that folder whose name matches without regard to ASCII letter
// case; the path as given when none exists (a new file gets the spelling given).
QString ResolveFamilyFile(const QString& path);

// Same, for a name inside a folder.
QString ResolveFamilyFile(const QString& folder, const QString& name);

// Whether the open file (its descriptor) is still the file that the path names: false when
// the file was deleted, moved, or replaced by another at that path.
bool IsOpenFileAt(int fd, const QString& path);

} // namespace platform
