#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

namespace cartolin {

// One run per output folder at a time. A run holds a lock file in each of its folders while it
// lives: it is made when taken and removed when given back. A lock file whose run is gone (killed,
// crashed, its computer restarted) is not held: the next run takes it over. A run on another
// computer (a shared folder) holds its lock until it ends or the file is removed by hand.
class FolderLocks {
  public:
    struct Folder {
        QString path;
        QString what; // as messages name it: "shape folder"
    };

    FolderLocks();
    ~FolderLocks(); // gives back every lock taken
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Takes the lock of each folder, a folder named twice once, in an order that every run keeps
    // (so two waiting runs never wait for each other). When another run holds one: without wait,
    // gives back what it took and throws Error naming the holder; with wait, tells waiting so once
    // and waits until it is free. Throws Error when a lock file cannot be made.
    void lock(const QList<Folder>& folders, bool wait, const std::function<void(const QString&)>& waiting = {});

    // The lock file's name: hidden, with no extension a GIS or a web map server takes a file by,
    // and never a shape's file (it has no '.' or '_' after its first character).
    static QString lockFileName();

  private:
    void takeEach(const QList<Folder>& unique, bool wait, const std::function<void(const QString&)>& waiting);

    std::vector<std::unique_ptr<QLockFile>> locks_;
};

} // namespace cartolin
