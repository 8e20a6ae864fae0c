// Replacing a file atomically, and what that promises after a power cut.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// How much a file replacement promises after a power cut.
enum class TReplaceDurability {
    // The new content is on disk when the call returns.
    Durable,
    // The file is whole, old or new, never torn, empty or half-written; the new content may
    // be lost to a power cut. Costs a disk sync only where the file system does not keep the
    // order of data and rename by itself.
    WholeOnly,
};

// Replaces (or creates) the file with the bytes through a temporary file in the same folder
// and a rename over it; the mode of an existing file is kept. False with the system's reason
// in error when it cannot; the old file then stays as it was.
bool ReplaceFile(const QString& path, const QByteArray& bytes, TReplaceDurability durability,
                 QString& error);

// Whether a file that replaces another by rename in this folder is whole after a power cut
// without a sync of its own: ext3/ext4 with a journal in ordered or journal data mode (ext4
// with its allocation on replace), btrfs (which writes a replacing file's data before the
// rename), and memory file systems. An ext4 without a journal needs the sync.
bool RenameKeepsWholeFiles(const QString& folder);

// The rule behind it, for a file system type and its mount options (for ext3/ext4 with the
// driver's own list, which names the data mode only where there is a journal).
bool TypeKeepsWholeFiles(const QString& type, const QStringList& options);

} // namespace platform
