#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

namespace cartolin {

// The order a Portuguese reader expects names in: letters first, whatever their case and accents,
// so "Águeda" stands among the A's and "pH" among the P's; accents, then case, only decide between
// names that are otherwise the same. Digits come before letters and are read one by one, as the
// databases' own ORDER BY reads them. The order is the same whatever the process locale is.
class ReadingOrder {
  public:
    ReadingOrder();
    // Less than 0, 0 or more than 0 as a comes before, with or after b.
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

  private:
    QCollator collator_;
};

// Sorts in that order; texts that compare equal keep their order.
void sortForReaders(QStringList& texts);

} // namespace cartolin
