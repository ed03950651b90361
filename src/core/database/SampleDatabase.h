#pragma once

#include <QString>
#include <functional>

namespace cartolin {

// The largest scale the sample maker accepts (some hundred million analyses, a file of several
// gigabytes: enough for a parameter shape of ten million records).
inline constexpr int kMaxSampleScale = 10000;

// Writes a new SQLite Brinestore database at path holding made-up but realistic monitoring data:
// systems, promoters, campaign types, parameters, methods, laboratories, points, samples and
// analyses, with an empty shape catalogue. The same scale always gives the same file, byte for
// byte. scale (1 to kMaxSampleScale) multiplies the samples and analyses, through more sampling
// days and more samples per day. Every point that is sampled has both kinds of coordinates and
// every parameter a promoter measures has analyses of that promoter, so any choice made on the
// sample can be run to the end. Refuses a path that exists; progress, when given, is told
// (days written, days in all).
void makeSampleDatabase(const QString& path, int scale, const std::function<void(int, int)>& progress = {});

} // namespace cartolin
