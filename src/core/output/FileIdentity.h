#pragma once

#include <QString>
#include <QtGlobal>

namespace cartolin {

// Which file a name leads to: its device (volume) and number there, which stay with the file when
// it is renamed, and its size. Two names with the same identity are one file.
struct FileIdentity {
    quint64 device = 0;
    quint64 number = 0;
    qint64 size = -1;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path itself (a link is not followed). False, with the system's
// reason, when there is none.
bool identifyFile(const QString& path, FileIdentity& identity, QString& reason);

} // namespace cartolin
