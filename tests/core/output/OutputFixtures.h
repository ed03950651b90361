#pragma once

#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/gathering/RecordSink.h"
#include "core/gathering/ShapeLayout.h"
#include "core/job/ShapeJob.h"
#include "core/output/AtomicFiles.h"
#include "core/run/RunDriver.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

// Shapes as gathering hands them to the writers, and the jobs that go with them, for the writer
// tests.
namespace cartolin::test {

struct Record {
    QList<double> numbers; // the parameters, then the depth and the maximum depth
    QStringList texts;
    QDate date;
    double x;
    double y;
};

// A shape as the writers meet it: its layout and its records, handed on one by one.
struct TestShape {
    ShapeLayout layout;
    QList<Record> records;
};

inline ShapeRecord shapeRecord(const ShapeLayout& layout, const Record& record)
{
    ShapeRecord out;
    out.x = record.x;
    out.y = record.y;
    out.numbers = QList<double>(layout.NumericFieldCount, kMissingNumber);
    for (qsizetype j = 0; j < record.numbers.size() && j < out.numbers.size(); ++j)
        out.numbers[j] = record.numbers[j];
    out.texts = QList<QString>(layout.StringFieldCount);
    for (qsizetype j = 0; j < record.texts.size() && j < out.texts.size(); ++j)
        out.texts[j] = record.texts[j];
    out.dates = {record.date};
    return out;
}

// A "Parâmetro" shape of one parameter.
inline TestShape parameterTable(const QString& id, const QString& name, const QString& unit,
                                const QList<Record>& records)
{
    return {makeShapeLayout(ShapeKind::Parameter, {id}, {name}, {unit}, parameterTextColumns(),
                            QStringLiteral("Ria Formosa"), static_cast<int>(records.size())),
            records};
}

struct Parameter {
    QString id;
    QString name;
    QString unit;
};

// A "Campanha" shape of the given parameters.
inline TestShape campaignTable(const QList<Parameter>& parameters, const QList<Record>& records)
{
    QStringList ids, names, units;
    for (const Parameter& parameter : parameters) {
        ids << parameter.id;
        names << parameter.name;
        units << parameter.unit;
    }
    return {makeShapeLayout(ShapeKind::Campaign, ids, names, units, campaignTextColumns(), QStringLiteral("Sado"),
                            static_cast<int>(records.size())),
            records};
}

// Writes the job's shape the way a run does, staged in output.
inline void writeTestShape(const ShapeJob& job, const TestShape& shape, FrontEnd& ui, StagedOutput& output)
{
    CreateShapeFile(job, shape.layout, ui, output, [&](RecordSink& sink) {
        for (const Record& record : shape.records)
            sink.take(shapeRecord(shape.layout, record));
    });
}

// The same for a shape on its own: its files are put in place at once, as one set.
inline void writeTestShape(const ShapeJob& job, const TestShape& shape, FrontEnd& ui)
{
    StagedOutput output;
    writeTestShape(job, shape, ui, output);
    output.commit();
}

inline ShapeJob jobFor(ShapeKind kind, const QStringList& promoters, const QString& shapeName,
                       const QString& shapeFolder = {}, const QString& templatesFolder = {})
{
    ShapeJob job;
    job.kind = kind;
    job.promoters = promoters;
    job.name = shapeName;
    job.shapeFolder = shapeFolder;
    job.templatesFolder = templatesFolder;
    return job;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace cartolin::test
