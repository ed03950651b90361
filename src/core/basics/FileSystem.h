#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace cartolin {

// One open file of the program's output. Every step says whether it worked; when one did not,
// error() holds the system's reason ("No space left on device").
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual bool writeAt(qint64 offset, const char* data, qint64 size) = 0;
    // The bytes read, or -1.
    virtual qint64 readAt(qint64 offset, char* data, qint64 size) = 0;
    virtual qint64 size() const = 0;
    // Pushes what was written to the disk.
    virtual bool sync() = 0;
    virtual bool close() = 0;
    virtual QString error() const = 0;
};

// Every file operation of the program's output goes through here, so that tests can make any
// single step fail. Failures return false and put the system's reason into `reason`.
class FileSystem {
  public:
    enum class Mode {
        Create, // a new, empty file (an existing one is emptied)
        Update, // an existing file, read and written
        Read,
    };

    virtual ~FileSystem() = default;
    virtual std::unique_ptr<OutputFile> open(const QString& path, Mode mode, QString& reason) = 0;
    // Gives `from` the name `to`, replacing a file of that name.
    virtual bool rename(const QString& from, const QString& to, QString& reason) = 0;
    // Removes a file; one that is not there counts as removed.
    virtual bool remove(const QString& path, QString& reason) = 0;
    virtual bool exists(const QString& path) = 0;
    // The names of the files in folder, hidden ones included.
    virtual QStringList files(const QString& folder) = 0;
};

// The file system the core writes through: the real one, unless a test put another in place.
FileSystem& fileSystem();
FileSystem& realFileSystem();

// Makes fs the file system of the core while it lives (tests).
class FileSystemOverride {
  public:
    explicit FileSystemOverride(FileSystem& fs);
    ~FileSystemOverride();
    FileSystemOverride(const FileSystemOverride&) = delete;
    FileSystemOverride& operator=(const FileSystemOverride&) = delete;

  private:
    FileSystem* previous_;
};

} // namespace cartolin
