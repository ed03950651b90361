/*
 * Wraps the real file system so that a test can make a chosen numbered step fail. Open and rename
 * are counted in FaultyFileSystem::pass before being passed on. Each opened file is wrapped so
 * that its write, sync and close are counted too, under the file's name. A failing step reports
 * kReason instead of reaching the real file system, except close, which still closes the real
 * file.
 */
#include "FaultyFileSystem.h"

#include <QFileInfo>

namespace cartolin::test {

namespace {

// Steps are named by file name only, so their names do not depend on the temporary folder a test
// uses.
QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

class FaultyFile : public OutputFile {
  public:
    FaultyFile(FaultyFileSystem& fs, std::unique_ptr<OutputFile> real, const QString& name)
        : fs_(fs), real_(std::move(real)), name_(name)
    {
    }

    bool writeAt(qint64 offset, const char* data, qint64 size) override
    {
        // The && keeps a failed step from writing anything to the real file.
        return check(QStringLiteral("write")) && real_->writeAt(offset, data, size);
    }
    qint64 readAt(qint64 offset, char* data, qint64 size) override { return real_->readAt(offset, data, size); }
    qint64 size() const override { return real_->size(); }
    // The step is counted but the disk is not waited for: the walk tests what the program does
    // after each step, and hundreds of real syncs would only make it slow.
    bool sync() override { return check(QStringLiteral("sync")); }
    bool close() override
    {
        const bool passed = check(QStringLiteral("close"));
        // The real close runs even after the step has failed, so the file is not left open.
        return real_->close() && passed;
    }
    // Once any step of this file has failed, its error is kReason rather than the real file's.
    QString error() const override { return failed_ ? QString::fromLatin1(FaultyFileSystem::kReason) : real_->error(); }

  private:
    bool check(const QString& what)
    {
        if (fs_.pass(what + QLatin1Char(' ') + name_))
            return true;
        failed_ = true;
        return false;
    }

    FaultyFileSystem& fs_;
    std::unique_ptr<OutputFile> real_;
    QString name_;
    bool failed_ = false;
};

} // namespace

bool FaultyFileSystem::pass(const QString& step)
{
    // The step is recorded before the check, so the first step is number 1 and failAt 0 never
    // matches.
    steps << step;
    const int number = int(steps.size());
    if (number != failAt && number != alsoFailAt)
        return true;
    failedStep = step;
    return false;
}

std::unique_ptr<OutputFile> FaultyFileSystem::open(const QString& path, Mode mode, QString& reason)
{
    if (!pass(QStringLiteral("open ") + shortName(path))) {
        reason = QString::fromLatin1(kReason);
        return nullptr;
    }
    std::unique_ptr<OutputFile> real = realFileSystem().open(path, mode, reason);
    // When the real open fails, its own reason stays in reason and nothing is wrapped.
    if (!real)
        return nullptr;
    return std::make_unique<FaultyFile>(*this, std::move(real), shortName(path));
}

bool FaultyFileSystem::rename(const QString& from, const QString& to, QString& reason)
{
    if (!pass(QStringLiteral("rename %1 -> %2").arg(shortName(from), shortName(to)))) {
        reason = QString::fromLatin1(kReason);
        return false;
    }
    return realFileSystem().rename(from, to, reason);
}

bool FaultyFileSystem::remove(const QString& path, QString& reason)
{
    return realFileSystem().remove(path, reason);
}

bool FaultyFileSystem::exists(const QString& path)
{
    return realFileSystem().exists(path);
}

QStringList FaultyFileSystem::files(const QString& folder)
{
    return realFileSystem().files(folder);
}

} // namespace cartolin::test
