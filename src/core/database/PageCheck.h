#pragma once

#include <QString>
#include <functional>

namespace cartolin {

// Checks every page of the SQLite file at path (SQLite's quick_check): empty when the file is
// intact, else why not. A large file takes seconds, so the check runs on a worker thread with a
// connection of its own, while the calling thread tells progress (pages read, pages in the file;
// a total of 0 where the pages cannot be counted) every few hundredths of a second: a window that
// processes its events there stays responsive.
QString checkEveryPage(const QString& path, const std::function<void(int, int)>& progress);

// A step run on the worker thread before each check: an Error it throws fails the check with its
// message. Tests set it to slow the check, as on a file of gigabytes, or to make it fail; the
// program never does.
void setBeforePageCheck(std::function<void()> step);

} // namespace cartolin
