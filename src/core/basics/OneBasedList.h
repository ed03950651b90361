#pragma once

#include <QList>
#include <stdexcept>
#include <string>

namespace cartolin {

// A list whose first entry is number 1, as every list of the wizard and the run is counted.
// Entry 0 does not exist; asking for it, or for one past the count, throws std::out_of_range.
template <class T> class OneBasedList {
  public:
    OneBasedList() = default;
    explicit OneBasedList(qsizetype count, const T& value = T{}) : items_(count, value) {}
    OneBasedList(std::initializer_list<T> values) : items_(values) {}

    T& operator()(qsizetype number) { return items_[index(number)]; }
    const T& operator()(qsizetype number) const { return items_[index(number)]; }

    qsizetype count() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    void resize(qsizetype count) { items_.resize(count); }
    void clear() { items_.clear(); }
    void append(const T& value) { items_.append(value); }
    void reserve(qsizetype count) { items_.reserve(count); }

    // Replaces the whole list, as a window's Next does.
    void assign(const QList<T>& values) { items_ = values; }
    const QList<T>& toList() const { return items_; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool operator==(const OneBasedList&) const = default;

  private:
    qsizetype index(qsizetype number) const
    {
        if (number < 1 || number > items_.size())
            throw std::out_of_range("list entry " + std::to_string(number) + " of " + std::to_string(items_.size()));
        return number - 1;
    }

    QList<T> items_;
};

} // namespace cartolin
