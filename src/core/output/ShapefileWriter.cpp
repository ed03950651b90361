#include "core/output/ShapefileWriter.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/gathering/ShapeTable.h"
#include "core/output/AtomicFiles.h"
#include "core/output/CompanionFiles.h"
#include "core/output/DbaseFields.h"
#include "core/output/HtmlTemplates.h"
#include "core/output/ShapelibFiles.h"
#include "core/output/Windows1252.h"
#include "core/strings/StringFunctions.h"
#include "core/wizard/Choices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <shapefil.h>
#include <string>
#include <vector>

namespace cartolin {

// ---- Field names ----

void ShortenFieldNames(const Choices& choices, ShapeTable& table)
{
    const int numericCount = table.NumericFieldCount;
    table.NumericFields(numericCount - 1) = QStringLiteral("Prof.");
    table.NumericFields(numericCount) = QStringLiteral("Prof.Max.");
    table.StringFields(1) = QStringLiteral("Ponto");
    if (choices.ShapeKind == kindParameter()) {
        table.StringFields(3) = QStringLiteral("Metodo");
        table.StringFields(4) = QStringLiteral("Laboratorio");
        table.StringFields(5) = QStringLiteral("Promotor");
    }
}

int textFieldPosition(const ShapeTable& table, int k)
{
    return table.NumericFieldCount + k - 1;
}

int dateFieldPosition(const ShapeTable& table, int k)
{
    return table.NumericFieldCount + table.StringFieldCount + k - 1;
}

namespace {

// The attribute names in field order, as the table holds them.
QStringList attributeNames(const ShapeTable& table)
{
    QStringList names;
    for (int j = 1; j <= table.NumericFieldCount - 2; ++j)
        names << table.NumericParamIDs(j);
    names << table.NumericFields(table.NumericFieldCount - 1) << table.NumericFields(table.NumericFieldCount);
    for (int j = 1; j <= table.StringFieldCount; ++j)
        names << table.StringFields(j);
    for (int j = 1; j <= table.DateFieldCount; ++j)
        names << table.DateFields(j);
    names << QStringLiteral("Sistema");
    return names;
}

// A field name is also a "[FIELD]" placeholder inside a JavaScript string in a <script> element
// and inside an HTML cell of the body template. These characters would end the placeholder, the
// string, the line or the element there; every other character works everywhere and stays.
bool breaksAPlaceholder(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '[' || c == ']';
}

} // namespace

QList<QByteArray> dbaseFieldNameBytes(const ShapeTable& table, int* replaced)
{
    QList<QByteArray> names;
    QSet<QByteArray> taken;
    int lacking = 0;
    for (const QString& attribute : attributeNames(table)) {
        // Capitals first: an upper-case letter can be longer than its lower-case one ("ß").
        const QString upper = attribute.toUpper();
        QByteArray base(kMaxFieldNameLength, '\0');
        base.resize(encodeWindows1252(upper, base.data(), kMaxFieldNameLength, lacking));
        for (char& c : base)
            if (breaksAPlaceholder(c))
                c = '_';
        QByteArray name = base;
        for (int suffix = 1; taken.contains(name); ++suffix) {
            const QByteArray tail = '_' + QByteArray::number(suffix);
            name = base.left(kMaxFieldNameLength - tail.size()) + tail;
        }
        taken.insert(name);
        names << name;
    }
    if (replaced)
        *replaced += lacking;
    return names;
}

QStringList dbaseFieldNames(const ShapeTable& table)
{
    QStringList names;
    for (const QByteArray& name : dbaseFieldNameBytes(table))
        names << decodeWindows1252(name);
    return names;
}

bool formatDbaseNumber(double value, int width, int decimals, char* out)
{
    if (std::isfinite(value)) {
        char text[64];
        for (int places = decimals; places >= 0; --places) {
            const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
            if (error != std::errc{})
                continue;
            const char* start = text;
            // A negative number that rounds to zero is written as zero.
            if (*start == '-' &&
                std::all_of(start + 1, static_cast<const char*>(end), [](char c) { return c == '0' || c == '.'; }))
                ++start;
            const auto length = static_cast<int>(end - start);
            if (length <= width) {
                std::memset(out, ' ', static_cast<std::size_t>(width - length));
                std::memcpy(out + (width - length), start, static_cast<std::size_t>(length));
                return true;
            }
        }
    }
    std::memset(out, '*', static_cast<std::size_t>(width));
    return false;
}

// ---- Writing ----

namespace {

// shapelib formats with the C library's locale; the user's may have a decimal comma.
class CNumericLocale {
  public:
    CNumericLocale()
    {
        if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
            saved_ = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

  private:
    std::string saved_ = "C";
};

struct ShpCloser {
    void operator()(SHPInfo* handle) const { SHPClose(handle); }
};
struct ObjectDestroyer {
    void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};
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

void checkTableShape(const Choices& choices, const ShapeTable& table)
{
    const int records = table.RecordCount;
    const int numbers = table.NumericFieldCount;
    const int texts = table.StringFieldCount;
    const int dates = table.DateFieldCount;
    const int minimumTexts = choices.ShapeKind == kindParameter() ? 5 : 1;
    const bool listsFit = numbers >= 2 && texts >= minimumTexts && dates >= 0 && table.StringFieldFirst >= 0 &&
                          table.StringFieldFirst <= texts && table.NumericFields.count() >= numbers &&
                          table.NumericUnits.count() >= numbers && table.NumericParamIDs.count() >= numbers - 2 &&
                          table.StringFields.count() >= texts && table.DateFields.count() >= dates;
    const bool gridsFit =
        records >= 0 &&
        (records == 0 || (table.NumericValues.rows() >= records && table.NumericValues.columns() >= numbers &&
                          table.StringValues.rows() >= records && table.StringValues.columns() >= texts &&
                          (dates == 0 || (table.DateValues.rows() >= records && table.DateValues.columns() >= dates)) &&
                          table.PointX.count() >= records && table.PointY.count() >= records));
    if (!listsFit || !gridsFit)
        throw Error(QStringLiteral("The attribute table of the shape is incomplete; nothing was written."));
}

struct FieldLayout {
    QByteArray name;
    char type;
    int width;
    int decimals;
    int offset = 0; // in the record, after the deletion flag
};

class ShapefileWriter {
  public:
    ShapefileWriter(const QString& name, const QString& folder, ShapeTable& table, FrontEnd& ui,
                    QList<CompanionFile> companions)
        : name_(name), folder_(folder), table_(table), ui_(ui), companions_(std::move(companions))
    {
    }

    // Writes the shapefile's parts under the temporary names of output; they are put in place with
    // the rest of the run.
    void write(StagedOutput& output)
    {
        layFields();
        ShapelibFiles io;
        for (const char* suffix : {".shp", ".shx", ".dbf", ".cpg"}) {
            const QString part = QLatin1String(suffix);
            io.mapFile(finalPath(part), output.stage(folder_, name_, part, part == QLatin1String(".shp")));
        }
        // A spatial index of an earlier shape of this name would point into the old file.
        for (const char* index : {".qix", ".sbn", ".sbx"})
            output.retire(folder_, name_, QLatin1String(index));

        writeFiles(io);
        if (io.failed())
            throw Error(QStringLiteral("Could not write the file '%1': %2").arg(failedFile(io), io.failure()));
        for (const CompanionFile& companion : companions_)
            output.writeFile(output.stage(folder_, name_, companion.extension), companion.bytes);
        warnAboutLosses();
    }

  private:
    void layFields()
    {
        const QList<QByteArray> names = dbaseFieldNameBytes(table_, &lacking_);
        const int numericCount = table_.NumericFieldCount;
        int position = 0;
        auto add = [&](char type, int width, int decimals) {
            fields_.append({names[position++], type, width, decimals});
        };
        for (int j = 1; j <= numericCount - 2; ++j)
            add('N', kParameterWidth, kNumberDecimals);
        add('N', kDepthWidth, kNumberDecimals);
        add('N', kDepthWidth, kNumberDecimals);
        for (int j = 1; j <= table_.StringFieldCount; ++j)
            add('C', j <= table_.StringFieldFirst ? kPointNameWidth : kTextWidth, 0);
        for (int j = 1; j <= table_.DateFieldCount; ++j)
            add('D', kDateWidth, 0);
        add('C', kTextWidth, 0);

        int offset = 1;
        for (FieldLayout& field : fields_) {
            field.offset = offset;
            offset += field.width;
        }
        recordLength_ = offset;

        // Every record carries the same system; encode it once.
        systemBytes_ = QByteArray(kTextWidth, ' ');
        encodeWindows1252(SF_unAccent(table_.SystemAbbreviation), systemBytes_.data(), kTextWidth, lacking_);
    }

    void writeFiles(ShapelibFiles& io)
    {
        const CNumericLocale cLocale;
        const QString shown = finalPath(QStringLiteral(".shp"));
        // shapelib is given the final names; the hooks write them under their staged names.
        std::unique_ptr<SHPInfo, ShpCloser> shp(
            SHPCreateLL(QFile::encodeName(shown).constData(), SHPT_POINT, io.hooks()));
        if (!shp)
            throw Error(QStringLiteral("Could not create the shapefile '%1': %2").arg(shown, io.failure()));
        std::unique_ptr<DBFInfo, DbfCloser> dbf(
            DBFCreateLL(QFile::encodeName(finalPath(QStringLiteral(".dbf"))).constData(), "1252", io.hooks()));
        if (!dbf)
            throw Error(QStringLiteral("Could not create the attribute table of '%1': %2").arg(shown, io.failure()));

        for (const FieldLayout& field : fields_)
            if (DBFAddNativeFieldType(dbf.get(), field.name.constData(), field.type, field.width, field.decimals) < 0)
                throw Error(QStringLiteral("Could not add the field '%1' to the attribute table of '%2': %3")
                                .arg(decodeWindows1252(field.name), shown, io.failure()));
        if (dbf->nRecordLength != recordLength_)
            throw Error(QStringLiteral("The attribute table of '%1' has an unexpected record layout.").arg(shown));

        writeRecords(shp.get(), dbf.get(), shown, io);
        shp.reset();
        dbf.reset();
    }

    void writeRecords(SHPHandle shp, DBFHandle dbf, const QString& shpPath, const ShapelibFiles& io)
    {
        const int records = table_.RecordCount;
        ui_.setProgressMax(FrontEnd::Bar::Writing, static_cast<float>(std::max(1, records / 10)));
        ui_.setProgressMin(FrontEnd::Bar::Writing, 0.0f);
        QElapsedTimer clock;
        clock.start();
        qint64 shownElapsed = -1;
        qint64 shownRemaining = -1;

        const int numericCount = table_.NumericFieldCount;
        const int textCount = table_.StringFieldCount;
        const int dateCount = table_.DateFieldCount;
        std::vector<char> record(static_cast<std::size_t>(recordLength_), ' ');
        // One point object, moved from record to record.
        double origin = 0;
        const std::unique_ptr<SHPObject, ObjectDestroyer> point(
            SHPCreateSimpleObject(SHPT_POINT, 1, &origin, &origin, nullptr));
        if (!point)
            throw Error(QStringLiteral("Could not make a point for the shapefile '%1'.").arg(shpPath));
        char* const bytes = record.data();

        for (int i = 1; i <= records; ++i) {
            ui_.breathe();

            point->padfX[0] = table_.PointX(i);
            point->padfY[0] = table_.PointY(i);
            SHPComputeExtents(point.get());
            if (SHPWriteObject(shp, -1, point.get()) < 0 || io.failed())
                throw Error(QStringLiteral("Could not write point %1 to the file '%2': %3")
                                .arg(i)
                                .arg(failedFile(io), io.failure()));

            int position = 0;
            for (int j = 1; j <= numericCount; ++j, ++position) {
                const FieldLayout& field = fields_[position];
                if (!formatDbaseNumber(table_.NumericValues(i, j), field.width, field.decimals, bytes + field.offset))
                    ++tooWide_;
            }
            for (int j = 1; j <= textCount; ++j, ++position) {
                const FieldLayout& field = fields_[position];
                QString& cell = table_.StringValues(i, j);
                cell = SF_unAccent(cell); // the table keeps the folded text, as written
                const qsizetype length = encodeWindows1252(cell, bytes + field.offset, field.width, lacking_);
                std::memset(bytes + field.offset + length, ' ', static_cast<std::size_t>(field.width - length));
            }
            for (int j = 1; j <= dateCount; ++j, ++position)
                writeDate(table_.DateValues(i, j), bytes + fields_[position].offset);
            std::memcpy(bytes + fields_[position].offset, systemBytes_.constData(), kTextWidth);

            if (!DBFWriteTuple(dbf, i - 1, bytes) || io.failed())
                throw Error(QStringLiteral("Could not write record %1 of the shapefile '%2' to the file '%3': %4")
                                .arg(i)
                                .arg(shpPath, failedFile(io), io.failure()));

            ui_.setProgressValue(FrontEnd::Bar::Writing, static_cast<float>(i / 10));

            // The timing texts change only when a shown second changes.
            const qint64 elapsedMs = clock.elapsed();
            const qint64 remainingMs = elapsedMs * (records - i) / i;
            const qint64 elapsed = elapsedMs / 1000;
            const qint64 remaining = remainingMs / 1000;
            if (elapsed != shownElapsed || remaining != shownRemaining) {
                ui_.setStatusText(4, QStringLiteral("Time elapsed: ") + clockText(elapsed));
                ui_.setStatusText(5, QStringLiteral("Time remaining: ") + clockText(remaining));
                shownElapsed = elapsed;
                shownRemaining = remaining;
            }
        }
    }

    static void writeDate(const QDate& date, char* out)
    {
        if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
            std::memset(out, '0', kDateWidth); // the dBASE mark of an empty date
            return;
        }
        const int digits = date.year() * 10000 + date.month() * 100 + date.day();
        int rest = digits;
        for (int k = kDateWidth - 1; k >= 0; --k, rest /= 10)
            out[k] = static_cast<char>('0' + rest % 10);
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

    // The file a failure happened to; the .shp when shapelib did not say.
    QString failedFile(const ShapelibFiles& io) const
    {
        return io.failedFile().isEmpty() ? finalPath(QStringLiteral(".shp")) : io.failedFile();
    }

    QString finalPath(const QString& extension) const { return nativePath(QDir(folder_).filePath(name_ + extension)); }

    QString name_;
    QString folder_;
    ShapeTable& table_;
    FrontEnd& ui_;
    QList<CompanionFile> companions_;
    QList<FieldLayout> fields_;
    int recordLength_ = 0;
    QByteArray systemBytes_;
    int lacking_ = 0;
    int tooWide_ = 0;
};

} // namespace

void CreateShapeFile(int n, const Choices& choices, ShapeTable& table, FrontEnd& ui, StagedOutput& output)
{
    checkTableShape(choices, table);
    ShortenFieldNames(choices, table);
    checkWritableFolder(choices.ShapeFolder, QStringLiteral("shape folder"));
    checkWritableFolder(choices.TemplatesFolder, QStringLiteral("templates folder"));
    const QString name = choices.ShapeNames(n);
    if (name.isEmpty())
        throw Error(QStringLiteral("Shape %1 has no name; nothing was written.").arg(n));

    ShapefileWriter(name, choices.ShapeFolder, table, ui, shapeCompanions(name, choices, table)).write(output);
    WriteTemplates(n, choices, table, output);
}

void CreateShapeFile(int n, const Choices& choices, ShapeTable& table, FrontEnd& ui)
{
    StagedOutput output;
    CreateShapeFile(n, choices, table, ui, output);
    output.commit();
}

} // namespace cartolin
