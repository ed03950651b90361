#pragma once

#include <QString>
#include <stdexcept>

namespace cartolin {

// The one error a stage raises when it cannot go on. It carries the message for the user;
// the front end decides how to show it (a message box, or a line on stderr and an exit code).
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

} // namespace cartolin
