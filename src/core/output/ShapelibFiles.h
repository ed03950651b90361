#pragma once

#include <QString>
#include <shapefil.h>

namespace cartolin {

// File access for shapelib while one shapefile is written. shapelib seeks before every record it
// writes, which defeats the C library's buffering (one system call per record); these hooks keep
// the position themselves and hand the disk large contiguous blocks. They also note the first
// failure, since shapelib reports few of its own and would print the others.
class ShapelibFiles {
  public:
    ShapelibFiles();  // becomes the current one of this thread
    ~ShapelibFiles(); // the previous one becomes current again
    ShapelibFiles(const ShapelibFiles&) = delete;
    ShapelibFiles& operator=(const ShapelibFiles&) = delete;

    SAHooks* hooks() { return &hooks_; }
    bool failed() const { return failed_; }
    // What went wrong first, for a message; empty when nothing did.
    const QString& failure() const { return failure_; }

    // Notes a failure of the current instance (used by the hooks).
    static void noteFailure(const QString& what);

  private:
    SAHooks hooks_;
    bool failed_ = false;
    QString failure_;
    ShapelibFiles* previous_ = nullptr;
};

} // namespace cartolin
