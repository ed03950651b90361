/*
 * Splits a value range into at most five equal steps, then names and colours each class; every
 * bound comes from the minimum and the step, so classOf, name and the bounds agree.
 */
#include "core/output/ValueClasses.h"

#include <algorithm>
#include <cmath>

namespace cartolin {

bool isStandIn(double value)
{
    return !std::isfinite(value) || std::abs(value - kStandInValue) < 1e-9;
}

ValueClasses::ValueClasses(const ValueRange& values)
{
    if (values.empty)
        return;
    minimum_ = values.minimum;
    maximum_ = values.maximum;
    // With minimum 10 and maximum 20 there are five classes of step 2; equal bounds give one class
    // and step 0.
    classes_ = maximum_ > minimum_ ? kMostClasses : 1;
    step_ = (maximum_ - minimum_) / classes_;
}

double ValueClasses::lower(int k) const
{
    return k <= 0 ? minimum_ : minimum_ + k * step_;
}

double ValueClasses::upper(int k) const
{
    // The last class ends at the maximum itself, not at minimum plus five steps, which rounding
    // could miss.
    return k + 1 >= classes_ ? maximum_ : lower(k + 1);
}

int ValueClasses::classOf(double value) const
{
    // Scanning downward, 15 with minimum 10 and step 2 stops at k = 2 (lower 14); anything below
    // the minimum falls to class 0.
    for (int k = classes_ - 1; k > 0; --k)
        if (value >= lower(k))
            return k;
    return 0;
}

QString ValueClasses::name(int k, const QString& unit) const
{
    const QString range =
        QStringLiteral("%1 – %2").arg(QString::number(lower(k), 'f', 2), QString::number(upper(k), 'f', 2));
    return unit.isEmpty() ? range : range + QLatin1Char(' ') + unit;
}

QString ValueClasses::standInName()
{
    return QStringLiteral("No value (-99.99)");
}

Rgb ValueClasses::colour(int k)
{
    // From cool to warm; each strong enough to see on white.
    static const Rgb colours[kMostClasses] = {
        {49, 54, 149}, {69, 117, 180}, {26, 152, 80}, {244, 109, 67}, {165, 0, 38}};
    // Clamping keeps any k inside the five colours.
    return colours[std::clamp(k, 0, kMostClasses - 1)];
}

} // namespace cartolin
