#pragma once

#include "core/gathering/RecordSink.h"
#include "core/output/WrittenShape.h"

#include <QString>
#include <memory>

namespace cartolin {

struct ShapeLayout;
class FrontEnd;
class StagedOutput;

// Refuses a shape the shapefile format cannot hold: a part (.shp, .shx, .dbf) over 2 GB, or more
// fields than a dBASE table takes. The Error says which limit and by how much.
void checkShapefileLimits(const QString& name, const ShapeLayout& layout);
// Whether the layout's fields and records are within those limits.
bool fitsShapefileLimits(const ShapeLayout& layout);

// Writes the point shapefile of one shape (.shp, .shx, .dbf, .cpg) record by record as they come,
// under the temporary names of output, which puts them in place with the rest of the run. The
// layout decides the fields; nothing of a record is kept once it is written.
class ShapefileWriter : public RecordSink {
  public:
    // Checks the limits, stages the parts in folder and starts them. Throws Error when it cannot.
    ShapefileWriter(const QString& name, const QString& folder, const ShapeLayout& layout, FrontEnd& ui,
                    StagedOutput& output);
    ~ShapefileWriter() override;
    ShapefileWriter(const ShapefileWriter&) = delete;
    ShapefileWriter& operator=(const ShapefileWriter&) = delete;

    // Writes one record. Throws Error when a write fails.
    void take(const ShapeRecord& record) override;
    // Completes the parts (their headers hold the counts and the extent), then tells the user of
    // any data the files could not hold. Throws Error when a write fails.
    void finish();

    const PointExtent& extent() const;
    // The extent, the class field's values and the days of the records written so far.
    const WrittenShape& written() const;

  private:
    class Files;
    std::unique_ptr<Files> files_;
};

} // namespace cartolin
