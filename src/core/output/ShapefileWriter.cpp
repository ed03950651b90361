#include "core/output/ShapefileWriter.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/gathering/ShapeLayout.h"
#include "core/output/AtomicFiles.h"
#include "core/output/DbaseFields.h"
#include "core/output/PointFiles.h"
#include "core/output/ShapelibFiles.h"
#include "core/strings/StringFunctions.h"
#include "core/strings/Windows1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <shapefil.h>
#include <vector>

namespace cartolin {

// ---- Limits ----

namespace {

constexpr qint64 kMaxPartBytes = 2147483647; // 2 GB: file offsets are signed 32-bit numbers
constexpr qint64 kMaxDbaseHeaderBytes = 65535;
constexpr qint64 kShpRecordBytes = 28;
constexpr qint64 kShxRecordBytes = 8;
constexpr qint64 kPartHeaderBytes = 100;
constexpr qint64 kDbaseFieldBytes = 32;

QString number(qint64 value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value); // the messages are English
}

} // namespace

namespace {

// What the first limit the layout passes would need: what, the amount, the limit and its unit.
struct PassedLimit {
    QString what;
    qint64 needed = 0;
    qint64 limit = 0;
    QString unit;
};

std::optional<PassedLimit> passedLimit(const ShapeLayout& layout)
{
    const qint64 fields = layout.Fields.size();
    // The table's header holds 32 bytes per field after 32 of its own and an end mark. (Records
    // are never the limit: even that many fields of the widest kind stay within a dBASE record.)
    const qint64 maxFields = (kMaxDbaseHeaderBytes - 33) / kDbaseFieldBytes;
    if (fields > maxFields)
        return PassedLimit{QStringLiteral("its attribute table"), fields, maxFields, QStringLiteral("fields")};
    const qint64 records = layout.RecordCount;
    const qint64 dbf = 32 + fields * kDbaseFieldBytes + 1 + records * layout.RecordLength + 1;
    for (const auto& [part, bytes] : {std::pair{QStringLiteral(".shp"), kPartHeaderBytes + records * kShpRecordBytes},
                                      std::pair{QStringLiteral(".shx"), kPartHeaderBytes + records * kShxRecordBytes},
                                      std::pair{QStringLiteral(".dbf"), dbf}})
        if (bytes > kMaxPartBytes)
            return PassedLimit{QStringLiteral("its %1 file (%2 records)").arg(part, number(records)), bytes,
                               kMaxPartBytes, QStringLiteral("bytes")};
    return std::nullopt;
}

} // namespace

bool fitsShapefileLimits(const ShapeLayout& layout)
{
    return !passedLimit(layout);
}

void checkShapefileLimits(const QString& name, const ShapeLayout& layout)
{
    if (const std::optional<PassedLimit> passed = passedLimit(layout))
        throw Error(QStringLiteral("The shape '%1' cannot be written as a shapefile: %2 would need %3 %5, %4 more "
                                   "than the %6 %5 the format allows. Choose fewer days, parameters or promoters.")
                        .arg(name, passed->what, number(passed->needed), number(passed->needed - passed->limit),
                             passed->unit, number(passed->limit)));
}

// ---- Writing ----

namespace {

struct DbfCloser {
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};

// "hh:mm:ss" of a duration; hours go past 24 rather than wrap.
QString clockText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The bytes of one text field, accents folded and in the code page, and what the code page lacked.
// A shape's texts repeat (point names, methods, times), so each is encoded once. Most come as
// copies of a few shared strings (a point's name, a method's, a minute's), so a text is looked up
// first by where its characters are, which costs no hashing of them: an entry keeps its string,
// so those characters stay as they are, and no other text can come to stand there, while the
// entry lives.
class TextFieldCache {
  public:
    explicit TextFieldCache(int width) : width_(width) {}

    // Writes the field for text at out; adds the characters written as '?' to lacking.
    void write(const QString& text, char* out, int& lacking)
    {
        const Encoded* encoded = nullptr;
        if (const auto shared = byPlace_.constFind(text.constData());
            shared != byPlace_.cend() && shared->text.size() == text.size())
            encoded = &shared->encoded;
        else
            encoded = &remember(text);
        std::memcpy(out, encoded->bytes.constData(), static_cast<std::size_t>(width_));
        lacking += encoded->lacking;
    }

  private:
    static constexpr qsizetype kMaxEntries = 1 << 14;
    struct Encoded {
        QByteArray bytes;
        int lacking;
    };
    struct Shared {
        QString text; // holds the characters at the entry's place
        Encoded encoded;
    };

    const Encoded& remember(const QString& text)
    {
        if (byText_.size() >= kMaxEntries || byPlace_.size() >= kMaxEntries) {
            // A shape of ever new texts: encoding each is all there is to do.
            byText_.clear();
            byPlace_.clear();
        }
        auto found = byText_.constFind(text);
        if (found == byText_.cend()) {
            Encoded encoded{QByteArray(width_, ' '), 0};
            encodeWindows1252(SF_unAccent(text), encoded.bytes.data(), width_, encoded.lacking);
            found = byText_.insert(text, encoded);
        }
        return byPlace_.insert(text.constData(), Shared{text, *found})->encoded;
    }

    int width_;
    QHash<QString, Encoded> byText_;
    QHash<const QChar*, Shared> byPlace_;
};

// The bytes of one numeric field. A field often holds the number of the record before (a point's
// greatest depth, the depth of a sample with several analyses): that one is not formatted again.
class NumberFieldCache {
  public:
    // False when the number is too wide for the field (it is written as '*').
    bool write(double value, const DbaseField& field, char* out)
    {
        if (bytes_.empty() || std::memcmp(&value, &last_, sizeof value) != 0) {
            bytes_.resize(static_cast<std::size_t>(field.width));
            fits_ = formatDbaseNumber(value, field.width, field.decimals, bytes_.data());
            last_ = value;
            readBack_.reset();
        }
        std::memcpy(out, bytes_.data(), bytes_.size());
        return fits_;
    }

    // The number the field last written holds, as a reader of the table finds it (rounded to the
    // field's decimals); nothing for stars. Read once per number written.
    std::optional<double> readBack()
    {
        if (!readBack_) {
            // Blanks, then digits with a '-' and a '.', or stars: read as C reads it.
            const QByteArrayView text = QByteArrayView(bytes_.data(), qsizetype(bytes_.size())).trimmed();
            double value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            readBack_ = error == std::errc{} && end == text.data() + text.size() && !text.isEmpty()
                            ? std::optional<double>(value)
                            : std::optional<double>();
        }
        return *readBack_;
    }

  private:
    double last_ = 0;
    bool fits_ = false;
    std::vector<char> bytes_;
    std::optional<std::optional<double>> readBack_; // unset until asked for the bytes written
};

void writeDate(const QDate& date, char* out)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day); // one calendar computation, not three
    if (!date.isValid() || year < 1 || year > 9999) {
        std::memset(out, '0', kDateWidth); // the dBASE mark of an empty date
        return;
    }
    const int digits = year * 10000 + month * 100 + day;
    int rest = digits;
    for (int k = kDateWidth - 1; k >= 0; --k, rest /= 10)
        out[k] = static_cast<char>('0' + rest % 10);
}

} // namespace

class ShapefileWriter::Files {
  public:
    Files(const QString& name, const QString& folder, const ShapeLayout& layout, FrontEnd& ui, StagedOutput& output)
        : name_(name), folder_(folder), layout_(layout), ui_(ui), lacking_(layout.NameCharsReplaced)
    {
        checkShapefileLimits(name, layout);
        for (const char* suffix : {".shp", ".shx", ".dbf", ".cpg"}) {
            const QString part = QLatin1String(suffix);
            io_.mapFile(finalPath(part), output.stage(folder_, name_, part, part == QLatin1String(".shp")));
        }
        // A spatial index of an earlier shape of this name would point into the old file.
        for (const char* index : {".qix", ".sbn", ".sbx"})
            output.retire(folder_, name_, QLatin1String(index));

        const QString shown = finalPath(QStringLiteral(".shp"));
        if (!points_.open(io_.hooks(), shown, finalPath(QStringLiteral(".shx"))) || io_.failed())
            throw Error(QStringLiteral("Could not create the shapefile '%1': %2").arg(shown, io_.failure()));
        dbf_.reset(DBFCreateLL(QFile::encodeName(finalPath(QStringLiteral(".dbf"))).constData(), "1252", io_.hooks()));
        if (!dbf_ || io_.failed())
            throw Error(QStringLiteral("Could not create the attribute table of '%1': %2").arg(shown, io_.failure()));
        for (const DbaseField& field : layout.Fields)
            if (DBFAddNativeFieldType(dbf_.get(), field.name.constData(), field.type, field.width, field.decimals) < 0)
                throw Error(QStringLiteral("Could not add the field '%1' to the attribute table of '%2': %3")
                                .arg(decodeWindows1252(field.name), shown, io_.failure()));
        if (dbf_->nRecordLength != layout.RecordLength)
            throw Error(QStringLiteral("The attribute table of '%1' has an unexpected record layout.").arg(shown));

        record_.assign(static_cast<std::size_t>(layout.RecordLength), ' ');
        // Every record carries the same system; encode it once.
        systemBytes_ = QByteArray(kTextWidth, ' ');
        encodeWindows1252(SF_unAccent(layout.SystemAbbreviation), systemBytes_.data(), kTextWidth, lacking_);
        numbers_.resize(static_cast<std::size_t>(layout.NumericFieldCount));
        for (int j = 1; j <= layout.StringFieldCount; ++j)
            texts_.emplace_back(layout.Fields[textFieldPosition(layout, j)].width);

        ui_.setProgressMax(FrontEnd::Bar::Writing, static_cast<float>(std::max(1, layout.RecordCount / 10)));
        ui_.setProgressMin(FrontEnd::Bar::Writing, 0.0f);
        clock_.start();
    }

    void take(const ShapeRecord& record)
    {
        const ShapeLayout& layout = layout_;
        if (record.numbers.size() != layout.NumericFieldCount || record.texts.size() != layout.StringFieldCount ||
            record.dates.size() != layout.DateFieldCount)
            throw Error(QStringLiteral("A record of the shape does not match its attributes; nothing was written."));
        ui_.breathe();
        const int i = ++written_;

        summary_.points.add(record.x, record.y);
        if (!points_.write(record.x, record.y) || io_.failed())
            throw Error(QStringLiteral("Could not write point %1 to the file '%2': %3")
                            .arg(i)
                            .arg(failedFile(), io_.failure()));

        char* const bytes = record_.data();
        qsizetype position = 0;
        for (const double value : record.numbers) {
            const DbaseField& field = layout.Fields[position];
            if (!numbers_[static_cast<std::size_t>(position++)].write(value, field, bytes + field.offset))
                ++tooWide_;
        }
        for (qsizetype j = 0; j < record.texts.size(); ++j)
            texts_[static_cast<std::size_t>(j)].write(record.texts[j], bytes + layout.Fields[position++].offset,
                                                      lacking_);
        for (const QDate& date : record.dates) {
            // Records come a sample at a time, mostly on the day of the one before.
            char* const out = bytes + layout.Fields[position++].offset;
            if (date != lastDate_ || written_ == 1) {
                writeDate(date, lastDateBytes_.data());
                lastDate_ = date;
            }
            std::memcpy(out, lastDateBytes_.data(), kDateWidth);
        }
        noteClassValue(record);
        if (!record.dates.isEmpty() && record.dates.first().isValid() && record.dates.first() != lastDay_) {
            lastDay_ = record.dates.first();
            summary_.days.insert(lastDay_);
        }
        std::memcpy(bytes + layout.Fields[position].offset, systemBytes_.constData(), kTextWidth);

        if (!DBFWriteTuple(dbf_.get(), i - 1, bytes) || io_.failed())
            throw Error(QStringLiteral("Could not write record %1 of the shapefile '%2' to the file '%3': %4")
                            .arg(i)
                            .arg(finalPath(QStringLiteral(".shp")), failedFile(), io_.failure()));
        showProgress(i);
    }

    void finish()
    {
        const bool pointsClosed = points_.close(summary_.points);
        dbf_.reset();
        if (!pointsClosed || io_.failed())
            throw Error(QStringLiteral("Could not write the file '%1': %2").arg(failedFile(), io_.failure()));
        // Fewer records than a bound may have come: the bar and the time left end as they would.
        if (layout_.RecordCountIsBound) {
            ui_.setProgressValue(FrontEnd::Bar::Writing, static_cast<float>(std::max(1, layout_.RecordCount / 10)));
            if (shownRemaining_ != 0)
                ui_.setStatusText(5, QStringLiteral("Time remaining: ") + clockText(0));
        }
        warnAboutLosses();
    }

    const WrittenShape& written() const { return summary_; }

  private:
    // The class field's value as the table holds it (rounded to its decimals; a number too wide
    // reads as none), so that the map file's classes are those a reader of the table finds.
    void noteClassValue(const ShapeRecord& record)
    {
        if (record.numbers.isEmpty() || isStandIn(record.x) || isStandIn(record.y))
            return;
        if (const std::optional<double> value = numbers_.front().readBack(); value && !isStandIn(*value))
            summary_.classValues.add(*value);
    }

    void showProgress(int i)
    {
        ui_.setProgressValue(FrontEnd::Bar::Writing, static_cast<float>(i / 10));
        // The timing texts change only when a shown second changes.
        const qint64 records = std::max(layout_.RecordCount, i);
        const qint64 elapsedMs = clock_.elapsed();
        const qint64 elapsed = elapsedMs / 1000;
        const qint64 remaining = elapsedMs * (records - i) / i / 1000;
        if (elapsed != shownElapsed_ || remaining != shownRemaining_) {
            ui_.setStatusText(4, QStringLiteral("Time elapsed: ") + clockText(elapsed));
            ui_.setStatusText(5, QStringLiteral("Time remaining: ") + clockText(remaining));
            shownElapsed_ = elapsed;
            shownRemaining_ = remaining;
        }
    }

    void warnAboutLosses()
    {
        QStringList parts;
        if (lacking_ > 0)
            parts << QStringLiteral("%1 character(s) of shape '%2' are not in the Windows-1252 code page and were "
                                    "written as '?'.")
                         .arg(lacking_)
                         .arg(name_);
        if (tooWide_ > 0)
            parts << QStringLiteral("%1 number(s) of shape '%2' were too wide for their field and were written as '*', "
                                    "which reads as no value.")
                         .arg(tooWide_)
                         .arg(name_);
        if (!parts.isEmpty())
            ui_.showLossWarning(parts.join(QLatin1Char(' ')));
    }

    // The file a failure happened to; the .shp when the hooks did not say.
    QString failedFile() const
    {
        return io_.failedFile().isEmpty() ? finalPath(QStringLiteral(".shp")) : io_.failedFile();
    }

    QString finalPath(const QString& extension) const { return nativePath(QDir(folder_).filePath(name_ + extension)); }

    QString name_;
    QString folder_;
    const ShapeLayout& layout_;
    FrontEnd& ui_;
    ShapelibFiles io_;
    PointFiles points_;
    std::unique_ptr<DBFInfo, DbfCloser> dbf_;
    std::vector<char> record_;
    std::vector<TextFieldCache> texts_;
    std::vector<NumberFieldCache> numbers_; // one per numeric field
    QDate lastDate_;                        // the date whose field lastDateBytes_ holds; none before the first record
    std::array<char, kDateWidth> lastDateBytes_{};
    QByteArray systemBytes_;
    WrittenShape summary_;
    QDate lastDay_; // the day last added to summary_.days
    int written_ = 0;
    int lacking_ = 0;
    int tooWide_ = 0;
    QElapsedTimer clock_;
    qint64 shownElapsed_ = -1;
    qint64 shownRemaining_ = -1;
};

ShapefileWriter::ShapefileWriter(const QString& name, const QString& folder, const ShapeLayout& layout, FrontEnd& ui,
                                 StagedOutput& output)
    : files_(std::make_unique<Files>(name, folder, layout, ui, output))
{
}

ShapefileWriter::~ShapefileWriter() = default;

void ShapefileWriter::take(const ShapeRecord& record)
{
    files_->take(record);
}

void ShapefileWriter::finish()
{
    files_->finish();
}

const PointExtent& ShapefileWriter::extent() const
{
    return files_->written().points;
}

const WrittenShape& ShapefileWriter::written() const
{
    return files_->written();
}

} // namespace cartolin
