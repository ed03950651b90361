#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

// Throws Error unless folder is an existing folder in which a file can be created; what names it
// in the message ("shape folder", "templates folder").
void checkWritableFolder(const QString& folder, const QString& what);

// Writes bytes to path through a temporary file in the same folder that replaces path only once
// complete. Throws Error on failure, leaving an earlier file at path untouched.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// A set of files that another library writes by name (the parts of a shapefile): they are made
// under a temporary base name in the target folder and moved to their own names together by
// commit(). Files not committed are removed when the set goes away, so a failure leaves neither
// a half-written file nor a changed earlier one.
class StagedFiles {
  public:
    // baseName is the final name without extension; its files go into folder.
    StagedFiles(const QString& folder, const QString& baseName);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The temporary path of the part with this extension (".shp"), in native form; the part is
    // moved to baseName + extension on commit.
    QString stage(const QString& extension);
    // The final path of the part with this extension.
    QString finalPath(const QString& extension) const;

    // Moves every staged part into place, replacing earlier files. Throws Error when a part cannot
    // be moved; the parts not yet moved are removed.
    void commit();

  private:
    struct Part {
        QString temporary;
        QString final;
    };
    QString folder_;
    QString baseName_;
    QString temporaryBase_;
    QList<Part> parts_;
};

// The native form of a path, for the messages and the libraries that take one.
QString nativePath(const QString& path);
// Removes a file if it exists; false when it exists and cannot be removed.
bool removeFileIfPresent(const QString& path);

} // namespace cartolin
