#pragma once

#include <QString>
#include <shapefil.h>

namespace cartolin {

struct PointExtent;

// The .shp and .shx of a point shapefile, written record by record through shapelib's file hooks.
// Every point record has the same size, so the index needs nothing kept per record (shapelib's own
// writer keeps two numbers per record in memory until it closes). The headers, which hold the
// file lengths and the extent, are written last.
class PointFiles {
  public:
    // Opens both files; false when either cannot be opened (the hooks hold the reason).
    bool open(SAHooks* hooks, const QString& shpPath, const QString& shxPath);
    // False when a write fails.
    bool write(double x, double y);
    // Writes both headers and closes the files; false when a step fails.
    bool close(const PointExtent& extent);
    ~PointFiles();

  private:
    SAHooks* hooks_ = nullptr;
    SAFile shp_ = nullptr;
    SAFile shx_ = nullptr;
    int records_ = 0;
};

} // namespace cartolin
