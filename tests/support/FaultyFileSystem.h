#pragma once

#include "core/basics/FileSystem.h"

#include <QString>
#include <QStringList>

namespace cartolin::test {

// The real file system with one step made to fail. Every step that can fail (open, write, sync,
// close, rename) is numbered from 1 in the order it happens and named in `steps`; the one numbered
// failAt fails with the reason "No space left on device" (0: none fails). Removals are passed on
// and not counted: a run never depends on one.
class FaultyFileSystem : public FileSystem {
  public:
    static constexpr const char* kReason = "No space left on device";

    int failAt = 0;
    int alsoFailAt = 0; // a second step to fail, e.g. one that tries to undo the first

    QStringList steps;
    QString failedStep;

    std::unique_ptr<OutputFile> open(const QString& path, Mode mode, QString& reason) override;
    bool rename(const QString& from, const QString& to, QString& reason) override;
    bool remove(const QString& path, QString& reason) override;
    bool exists(const QString& path) override;
    QStringList files(const QString& folder) override;

    // Counts a step; false when it is the one to fail.
    bool pass(const QString& step);
};

} // namespace cartolin::test
