#pragma once

#include <QString>

namespace cartolin {

// What a run that was killed while it wrote or put its files in place leaves behind (see
// StagedOutput): its unfinished files under their ~ names, and earlier files waiting under their #
// names. Called by a run that holds the folders' locks, so that every such file is a gone run's:
// - an earlier set waiting under # names comes back when no .shp of that shape is in place in the
//   shape folder (its .shp last, so that a .shp stands only with its whole set); when one is, the
//   earlier files were replaced and go;
// - every ~ file goes.
// The templates of a shape follow its .shp in shapeFolder. Only names of these forms with the
// suffixes of a shape's files are touched. Throws Error when a file can be neither put back nor
// removed.
void recoverInterruptedRuns(const QString& shapeFolder, const QString& templatesFolder);

// The same for the folders a program starts with, when no run holds them; a folder that is
// missing or held, or a file that cannot be moved, is left for the next run.
void recoverFoldersIfFree(const QString& shapeFolder, const QString& templatesFolder);

} // namespace cartolin
