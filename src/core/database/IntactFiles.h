#pragma once

#include <QString>

namespace cartolin {

// What tells an SQLite file unchanged: its identity on the disk, its size and times, those of its
// write-ahead log, and the change counter in its header. Empty when the file cannot be read.
QString sqliteFileStamp(const QString& path);

// The SQLite files found intact by a full page check, each with its stamp then, kept in the user's
// cache folder, so that opening an unchanged file again does not check every page again. A file
// that changed in any way, or was replaced, has another stamp and is checked. The memory is only a
// saving: one that cannot be read or written checks every time.
class IntactFiles {
  public:
    // The memory in storePath; by default in the user's cache folder.
    explicit IntactFiles(QString storePath = defaultStore());

    bool known(const QString& path, const QString& stamp) const;
    void remember(const QString& path, const QString& stamp);

    static QString defaultStore();
    static constexpr int kMostFiles = 64;
    // A file is remembered only once it has been left unwritten this long.
    static constexpr int kSettledSeconds = 2;

  private:
    QString store_;
};

} // namespace cartolin
