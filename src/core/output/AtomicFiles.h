#pragma once

#include "core/output/FileIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

class FileSystem;

// Why folder cannot take files, with the system's reason where it gives one; empty when it can.
// what names it in the message ("folder for shape files").
QString folderProblem(const QString& folder, const QString& what);

// The native form of a path, for the messages and the libraries that take one.
QString nativePath(const QString& path);
// Whether the system tells paths apart by case: not on Windows.
Qt::CaseSensitivity pathNameCase();

// The files a run makes, each written under a temporary name beside its final one and put in
// place by commit() once every file staged since the last commit is complete: a run commits each
// shape as soon as it is written, so the shapes finished before a failure stay. What is not put in
// place is removed when the set goes away, so a failure leaves the earlier files of the shape it
// was writing as they were.
//
// Names. A shape's file is its name and a suffix that starts with '.' or '_' ("PO4.shp",
// "PO4_Header.html"). While a run writes it, it is called NAME~REST, and while it is put in place
// the earlier file waits as NAME#REST, where REST is the suffix without its first character
// ("PO4~shp", "PO4#Header.html"). Such names are never longer than the final ones, have no
// extension a GIS or a web map server looks for, and cannot be another shape's name since no
// suffix holds '~' or '#'. Only names of exactly this form are ever removed as leftovers: here
// those of the shape being written; what a killed run left of any shape is put right before a
// run starts writing (recoverInterruptedRuns), under the folders' locks (FolderLocks).
//
// Order of replacement (commit), shape by shape, with the shapefile's .shp as the shape's key part:
//   1. every earlier file of the shape is moved aside to its # name, the key first;
//   2. every new file is moved from its ~ name to its final name, the key last;
// and once every shape of the commit is in place, the earlier files are removed. Since a whole
// earlier set is aside before any new file arrives, the final names never hold old and new files
// together; and since the .shp goes first and comes last, a .shp under its final name always stands
// with its complete set, so a GIS opens either the whole earlier shape, nothing, or the whole new
// one, even when the program is killed between two renames. On a failure every move of that commit
// is undone in reverse order (the new key leaves first, the earlier key returns last), and the
// error names the file and the system's reason; shapes put in place by earlier commits stay.
//
// Own files only. Each staged file is made when staged and known from then on by its identity (see
// FileIdentity). Before a file is moved it must still be that file, and after the move its final
// name must lead to it with the size it had: a file that another program put under either name
// (or a move that did not happen) stops the run as a failure, so that it never reports success
// over files it did not write.
class StagedOutput {
  public:
    StagedOutput();
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Adds folder/shapeName+suffix to the set and returns the (native) path to write it under.
    // A leftover of an earlier run under that temporary name is removed first. The key part of a
    // shape (its .shp) is moved last into place.
    QString stage(const QString& folder, const QString& shapeName, const QString& suffix, bool key = false);
    // A file that the earlier set of the shape may hold but the new one has not (a spatial index of
    // the old .shp): it leaves with the earlier set.
    void retire(const QString& folder, const QString& shapeName, const QString& suffix);

    // Writes the whole staged file at stagedPath: every write, the sync and the close are checked.
    void writeFile(const QString& stagedPath, const QByteArray& bytes);
    // The final path of a staged file, as the messages name it.
    QString finalPathOf(const QString& stagedPath) const;

    // Puts every file staged since the last commit in place (see above). Throws Error when a step
    // fails; the files of those shapes are then as they were before.
    void commit();
    // Every file put in place so far is still the one this run wrote (the success message relies
    // on it). Throws Error naming the first that is not.
    void checkPlaced() const;

    // The temporary and the set-aside name of a shape's file (file names, no folder).
    static QString temporaryName(const QString& shapeName, const QString& suffix);
    static QString asideName(const QString& shapeName, const QString& suffix);

  private:
    struct Part {
        QString shape; // the folder and the name: the parts of one shape are put in place together
        QString final;
        QString staged; // empty for a retired part
        QString aside;
        bool key = false;
        bool oldMovedAside = false;
        bool placed = false;        // put in place by a commit
        FileIdentity identity = {}; // of the staged file, from when it was made; its size when moved
    };
    struct Move {
        QString from;
        QString to;
        bool earlierReturns = false; // a new file whose earlier one comes back over it when undone
    };

    void removeLegacyLeftovers(const QString& folder, const QString& shapeName);
    void move(const QString& from, const QString& to, const QString& shown, bool earlierReturns, QList<Move>& done);
    void undo(const QList<Move>& done, QStringList& stuck);
    static void checkStillOwn(Part& part);
    static void checkInPlace(const Part& part);
    QString shapeKey(const QString& folder, const QString& shapeName) const;

    QList<Part> parts_;
    QStringList cleanedShapes_;
};

} // namespace cartolin
