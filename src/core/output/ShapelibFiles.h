#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <shapefil.h>

namespace cartolin {

// File access for shapelib while one shapefile is written. Every file goes through the program's
// file system (so a test can fail any step) under the temporary name its set stages it under:
// shapelib is handed the final names and opens only the files mapped here. shapelib seeks before
// every record it writes, which would cost one system call per record; these hooks keep the
// position themselves and hand the disk large contiguous blocks. Every file is synced when closed.
// They also note the first failure with the system's reason, since shapelib reports few of its
// own and would print the others.
class ShapelibFiles {
  public:
    ShapelibFiles();  // becomes the current one of this thread
    ~ShapelibFiles(); // the previous one becomes current again
    ShapelibFiles(const ShapelibFiles&) = delete;
    ShapelibFiles& operator=(const ShapelibFiles&) = delete;

    SAHooks* hooks() { return &hooks_; }
    // shapelib's name for a file (the final path) and the path it is really written under.
    void mapFile(const QString& requested, const QString& staged);
    // The staged path of a name shapelib asks for; empty for any other file.
    QString stagedPathOf(const char* requested) const;
    static ShapelibFiles* current();
    bool failed() const { return failed_; }
    // What went wrong first, for a message; empty when nothing did.
    const QString& failure() const { return failure_; }
    // The file it happened to (its final name), when one did.
    const QString& failedFile() const { return failedFile_; }

    // Notes a failure of the current instance (used by the hooks).
    static void noteFailure(const QString& file, const QString& what);

  private:
    SAHooks hooks_;
    bool failed_ = false;
    QString failure_;
    QString failedFile_;
    QHash<QByteArray, QString> names_;
    ShapelibFiles* previous_ = nullptr;
};

} // namespace cartolin
