#pragma once

#include <QString>

namespace cartolin {

// The value that stands for a missing measurement or coordinate.
inline constexpr double kStandInValue = -99.99;

// Whether value is the -99.99 stand-in or no finite number: it has no place on a scale.
bool isStandIn(double value);

// A colour as plain red, green and blue.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The smallest and largest of the values added, as they go by.
struct ValueRange {
    double minimum = 0;
    double maximum = 0;
    bool empty = true;

    void add(double value)
    {
        minimum = empty || value < minimum ? value : minimum;
        maximum = empty || value > maximum ? value : maximum;
        empty = false;
    }
};

// The classes both the preview and the map file draw one numeric field in: equal steps between
// the smallest and the largest value that is not a stand-in (one class when they are equal, none
// when there is no such value), coloured from cool to warm, and the stand-ins grey apart.
// Class k holds the values from lower(k) (for k > 0) up to lower(k + 1), the last one up to
// upper() inclusive, so the bounds a map file writes decide exactly as classOf() does.
class ValueClasses {
  public:
    explicit ValueClasses(const ValueRange& values);

    int classes() const { return classes_; }
    // The class of a value that is not a stand-in; values outside the range go to the nearest end.
    int classOf(double value) const;
    double lower(int k) const;
    double upper(int k) const;

    // "12.00 – 15.00 ºC": the bounds with two decimals and the unit when there is one.
    QString name(int k, const QString& unit) const;
    static QString standInName();

    static Rgb colour(int k);
    static Rgb standInColour() { return {128, 128, 128}; }

    static constexpr int kMostClasses = 5;

  private:
    int classes_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double step_ = 0;
};

} // namespace cartolin
