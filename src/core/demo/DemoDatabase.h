#pragma once

#include <QString>
#include <functional>

namespace cartolin {

// The largest scale the demo-database maker accepts (some hundred million analyses, a file of several
// gigabytes: enough for a parameter shape of ten million records).
inline constexpr int kMaxDemoScale = 10000;

// Writes a new SQLite Brinestore database at path holding made-up but realistic monitoring data:
// systems, promoters, campaign types, parameters, methods, laboratories, points, samples and
// analyses, with an empty shape catalogue. The same scale always gives the same file, byte for
// byte. scale (1 to kMaxDemoScale) multiplies the samples and analyses, through more sampling
// days and more samples per day. Every point that is sampled has both kinds of coordinates and
// every parameter a promoter measures has analyses of that promoter, so any choice made on the
// demo database can be run to the end. Refuses a path that exists; progress, when given, is told
// (days written, days in all).
void makeDemoDatabase(const QString& path, int scale, const std::function<void(int, int)>& progress = {});

} // namespace cartolin
