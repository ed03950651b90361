/*
 * Writes the .shp and .shx of a point shapefile through shapelib's hooks. open writes 100 blank
 * bytes at the start of each file; each write adds a 28-byte record to the .shp and an 8-byte
 * entry to the .shx; close seeks back, fills in both headers from the record count and the extent,
 * and closes both files. The calls must come in that order, one open and one close. If close is
 * never reached, the destructor closes whatever is still open.
 */
#include "core/output/PointFiles.h"

#include "core/output/PointExtent.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace cartolin {

namespace {

constexpr int kHeaderBytes = 100;
constexpr int kRecordHeaderBytes = 8;
// 4 bytes of shape type, then 8 bytes each for x and y.
constexpr int kPointContentBytes = 20; // shape type, x, y
constexpr int kIndexEntryBytes = 8;

void putBig(char* at, qint32 value)
{
    qToBigEndian(value, at);
}
void putLittle(char* at, qint32 value)
{
    qToLittleEndian(value, at);
}
void putLittle(char* at, double value)
{
    qToLittleEndian(value, at);
}

// The header both files share, but for the file length (in 16-bit words).
void fillHeader(char* header, qint64 fileBytes, const PointExtent& extent)
{
    std::memset(header, 0, kHeaderBytes);
    // Per the shapefile format, the file code and the length are big-endian, while the version,
    // shape type and extent are little-endian.
    putBig(header, 9994);
    // The length is in 16-bit words: a .shp with 3 points has 100 + 3 × 28 = 184 bytes, written as
    // 92.
    putBig(header + 24, static_cast<qint32>(fileBytes / 2));
    putLittle(header + 28, 1000);
    putLittle(header + 32, SHPT_POINT);
    if (!extent.empty) {
        putLittle(header + 36, extent.minX);
        putLittle(header + 44, extent.minY);
        putLittle(header + 52, extent.maxX);
        putLittle(header + 60, extent.maxY);
    } // the z and m ranges of plain points stay 0
}

} // namespace

bool PointFiles::open(SAHooks* hooks, const QString& shpPath, const QString& shxPath)
{
    hooks_ = hooks;
    shp_ = hooks->FOpen(QFile::encodeName(shpPath).constData(), "wb+");
    if (!shp_)
        return false;
    shx_ = hooks->FOpen(QFile::encodeName(shxPath).constData(), "wb+");
    if (!shx_)
        return false;
    // Room for the headers, written when the extent is known.
    char header[kHeaderBytes] = {};
    return hooks->FWrite(header, kHeaderBytes, 1, shp_) == 1 && hooks->FWrite(header, kHeaderBytes, 1, shx_) == 1;
}

bool PointFiles::write(double x, double y)
{
    // Every record has the same size, so the record's start follows from the count alone: the
    // third point (records_ = 2) starts at 100 + 2 × 28 = 156, which the index stores as 78 words.
    const qint64 offset = kHeaderBytes + static_cast<qint64>(records_) * (kRecordHeaderBytes + kPointContentBytes);
    // Record numbers start at 1, so the count is raised before it is written.
    ++records_;
    char record[kRecordHeaderBytes + kPointContentBytes];
    putBig(record, records_);
    // The content length is in words: 20 bytes give 10.
    putBig(record + 4, kPointContentBytes / 2);
    putLittle(record + 8, SHPT_POINT);
    putLittle(record + 12, x);
    putLittle(record + 20, y);
    char entry[kIndexEntryBytes];
    putBig(entry, static_cast<qint32>(offset / 2));
    putBig(entry + 4, kPointContentBytes / 2);
    return hooks_->FWrite(record, sizeof record, 1, shp_) == 1 && hooks_->FWrite(entry, sizeof entry, 1, shx_) == 1;
}

bool PointFiles::close(const PointExtent& extent)
{
    char header[kHeaderBytes];
    bool written = true;
    // Both lengths are computed rather than measured, because every record and every index entry
    // has a fixed size.
    fillHeader(header, kHeaderBytes + static_cast<qint64>(records_) * (kRecordHeaderBytes + kPointContentBytes),
               extent);
    written = hooks_->FSeek(shp_, 0, SEEK_SET) == 0 && hooks_->FWrite(header, kHeaderBytes, 1, shp_) == 1;
    fillHeader(header, kHeaderBytes + static_cast<qint64>(records_) * kIndexEntryBytes, extent);
    written = written && hooks_->FSeek(shx_, 0, SEEK_SET) == 0 && hooks_->FWrite(header, kHeaderBytes, 1, shx_) == 1;
    // Both are closed whatever happened, each close syncing its file.
    const bool shpClosed = hooks_->FClose(shp_) == 0;
    shp_ = nullptr;
    // The .shx is closed even when closing the .shp failed.
    const bool shxClosed = hooks_->FClose(shx_) == 0;
    shx_ = nullptr;
    return written && shpClosed && shxClosed;
}

PointFiles::~PointFiles()
{
    if (shp_)
        hooks_->FClose(shp_);
    if (shx_)
        hooks_->FClose(shx_);
}

} // namespace cartolin
