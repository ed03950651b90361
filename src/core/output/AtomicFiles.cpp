#include "core/output/AtomicFiles.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

namespace cartolin {

namespace {

constexpr QChar kWritingMark = u'~';
constexpr QChar kAsideMark = u'#';

QString markedName(const QString& shapeName, const QString& suffix, QChar mark)
{
    if (suffix.size() < 2 || (suffix[0] != QLatin1Char('.') && suffix[0] != QLatin1Char('_')))
        throw Error(QStringLiteral("The file suffix '%1' cannot be staged.").arg(suffix));
    return shapeName + mark + suffix.mid(1);
}

} // namespace

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

Qt::CaseSensitivity pathNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

QString folderProblem(const QString& folder, const QString& what)
{
    if (folder.isEmpty())
        return QStringLiteral("No %1 was given.").arg(what);
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("The %1 '%2' does not exist.").arg(what, nativePath(folder));
    if (!info.isDir())
        return QStringLiteral("The %1 '%2' is not a folder.").arg(what, nativePath(folder));
    // Permission bits do not tell (ACLs, read-only mounts, root): try to make a file there, removed
    // at once.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".cartolin-probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("The %1 '%2' cannot be written: %3").arg(what, nativePath(folder), probe.errorString());
    return {};
}

QString StagedOutput::temporaryName(const QString& shapeName, const QString& suffix)
{
    return markedName(shapeName, suffix, kWritingMark);
}

QString StagedOutput::asideName(const QString& shapeName, const QString& suffix)
{
    return markedName(shapeName, suffix, kAsideMark);
}

StagedOutput::StagedOutput() = default;

StagedOutput::~StagedOutput()
{
    QString ignored;
    for (const Part& part : parts_)
        if (!part.staged.isEmpty() && !part.placed)
            fileSystem().remove(part.staged, ignored);
}

QString StagedOutput::shapeKey(const QString& folder, const QString& shapeName) const
{
    return QDir(folder).absolutePath() + QLatin1Char('/') + shapeName;
}

void StagedOutput::removeLegacyLeftovers(const QString& folder, const QString& shapeName)
{
    // Earlier versions wrote a shapefile under ".NAME-<16 hex digits>.ext".
    const QRegularExpression legacy(
        QStringLiteral("^\\.%1-[0-9a-f]{16}\\.(shp|shx|dbf|cpg)$").arg(QRegularExpression::escape(shapeName)));
    QString ignored;
    for (const QString& file : fileSystem().files(folder))
        if (legacy.match(file).hasMatch())
            fileSystem().remove(nativePath(QDir(folder).filePath(file)), ignored);
}

QString StagedOutput::stage(const QString& folder, const QString& shapeName, const QString& suffix, bool key)
{
    const QDir dir(folder);
    Part part{shapeName, nativePath(dir.filePath(shapeName + suffix)),
              nativePath(dir.filePath(temporaryName(shapeName, suffix))),
              nativePath(dir.filePath(asideName(shapeName, suffix))), key};
    // File systems that ignore case would let two parts share a file; never write one twice.
    for (const Part& other : parts_)
        if (other.final.compare(part.final, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("Two shapes of this run would write the same file '%1'.").arg(part.final));

    const QString cleaned = shapeKey(folder, shapeName);
    if (!cleanedShapes_.contains(cleaned)) {
        removeLegacyLeftovers(folder, shapeName);
        cleanedShapes_ << cleaned;
    }
    QString reason;
    if (!fileSystem().remove(part.staged, reason))
        throw Error(QStringLiteral("Could not remove the leftover file '%1': %2").arg(part.staged, reason));
    // Made now, so that it is known by its identity from here on; it is written in place later
    // (emptied, not made anew). In the set from here, so that a failure does not leave it.
    parts_.append(part);
    std::unique_ptr<OutputFile> file = fileSystem().open(part.staged, FileSystem::Mode::Create, reason);
    if (!file)
        throw Error(QStringLiteral("Could not write the file '%1': %2").arg(part.final, reason));
    if (!file->close())
        throw Error(QStringLiteral("Could not write the file '%1': %2").arg(part.final, file->error()));
    if (!identifyFile(part.staged, parts_.last().identity, reason))
        throw Error(QStringLiteral("Could not write the file '%1': %2").arg(part.final, reason));
    return part.staged;
}

void StagedOutput::retire(const QString& folder, const QString& shapeName, const QString& suffix)
{
    const QDir dir(folder);
    parts_.append(Part{shapeName,
                       nativePath(dir.filePath(shapeName + suffix)),
                       {},
                       nativePath(dir.filePath(asideName(shapeName, suffix)))});
}

QString StagedOutput::finalPathOf(const QString& stagedPath) const
{
    for (const Part& part : parts_)
        if (part.staged == stagedPath)
            return part.final;
    return stagedPath;
}

void StagedOutput::writeFile(const QString& stagedPath, const QByteArray& bytes)
{
    const QString shown = finalPathOf(stagedPath);
    auto fail = [&](const QString& reason) {
        throw Error(QStringLiteral("Could not write the file '%1': %2").arg(shown, reason));
    };
    QString reason;
    std::unique_ptr<OutputFile> file = fileSystem().open(stagedPath, FileSystem::Mode::Create, reason);
    if (!file)
        fail(reason);
    if (!file->writeAt(0, bytes.constData(), bytes.size()) || !file->sync())
        fail(file->error());
    if (!file->close())
        fail(file->error());
}

void StagedOutput::move(const QString& from, const QString& to, const QString& shown, bool earlierReturns,
                        QList<Move>& done)
{
    QString reason;
    if (!fileSystem().rename(from, to, reason))
        throw Error(QStringLiteral("Could not put the file '%1' in place: %2").arg(shown, reason));
    done.append({from, to, earlierReturns});
}

// The staged file is still the one this run made; its size is taken for the check after the move.
void StagedOutput::checkStillOwn(Part& part)
{
    FileIdentity now;
    QString reason;
    if (!identifyFile(part.staged, now, reason))
        throw Error(QStringLiteral("Could not put the file '%1' in place: %2").arg(part.final, reason));
    if (now.device != part.identity.device || now.number != part.identity.number)
        throw Error(QStringLiteral("Could not put the file '%1' in place: another program replaced it while "
                                   "this run wrote it")
                        .arg(part.final));
    part.identity = now;
}

// The final name leads to the file this run moved there, as it was.
void StagedOutput::checkInPlace(const Part& part)
{
    FileIdentity now;
    QString reason;
    if (!identifyFile(part.final, now, reason))
        throw Error(
            QStringLiteral("The file '%1' is not in place after it was moved there: %2").arg(part.final, reason));
    if (!(now == part.identity))
        throw Error(QStringLiteral("The file '%1' is not the one this run wrote: another program changed it "
                                   "while it was put in place")
                        .arg(part.final));
}

// Undoes the moves in reverse order, so that every new file of a shape leaves (its key first)
// before any earlier one returns (its key last). A new file that cannot leave but whose earlier
// file comes back over it later is no loss; any other file that stays is named.
void StagedOutput::undo(const QList<Move>& done, QStringList& stuck)
{
    for (auto move = done.crbegin(); move != done.crend(); ++move) {
        QString reason;
        if (!fileSystem().rename(move->to, move->from, reason) && !move->earlierReturns)
            stuck << QStringLiteral("'%1' (%2)").arg(move->to, reason);
    }
}

void StagedOutput::commit()
{
    // The shapes staged since the last commit, in the order their first file was staged, each with
    // its parts in staging order.
    QStringList shapes;
    for (const Part& part : parts_)
        if (!part.placed && !shapes.contains(part.shape))
            shapes << part.shape;

    QList<Move> done;
    try {
        for (const QString& shape : shapes) {
            QList<Part*> own;
            for (Part& part : parts_)
                if (part.shape == shape && !part.placed)
                    own << &part;
            std::stable_partition(own.begin(), own.end(), [](const Part* part) { return part->key; });
            for (Part* part : own) // key first
                if (fileSystem().exists(part->final)) {
                    move(part->final, part->aside, part->final, false, done);
                    part->oldMovedAside = true;
                }
            for (auto part = own.rbegin(); part != own.rend(); ++part) // key last
                if (!(*part)->staged.isEmpty()) {
                    checkStillOwn(**part);
                    move((*part)->staged, (*part)->final, (*part)->final, (*part)->oldMovedAside, done);
                }
            for (const Part* part : own)
                if (!part->staged.isEmpty())
                    checkInPlace(*part);
        }
        // Once more over every shape of the commit: nothing changed under the final names since.
        for (const Part& part : parts_)
            if (!part.placed && !part.staged.isEmpty())
                checkInPlace(part);
    } catch (const Error& error) {
        QStringList stuck;
        undo(done, stuck);
        const QString which = QStringLiteral("'") + shapes.join(QStringLiteral("', '")) + QLatin1Char('\'');
        if (stuck.isEmpty())
            throw Error(error.message() + QStringLiteral("; the files of %1 are as they were before.").arg(which));
        throw Error(error.message() + QStringLiteral("; these files could not be put back: ") +
                    stuck.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }

    // The earlier set is gone from every final name: its files, and leftovers of a run killed
    // while it put its files in place, can go. One that stays is removed by a later run.
    QString ignored;
    for (Part& part : parts_)
        if (!part.placed) {
            part.placed = true;
            fileSystem().remove(part.aside, ignored);
        }
}

void StagedOutput::checkPlaced() const
{
    for (const Part& part : parts_)
        if (part.placed && !part.staged.isEmpty())
            checkInPlace(part);
}

} // namespace cartolin
