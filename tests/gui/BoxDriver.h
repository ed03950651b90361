#pragma once

// Answers real message boxes the way a user does, from inside their own event loop: every
// modal box that opens is handed to the test, which looks at it and presses one of its buttons.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace cartolin::test {

class BoxDriver {
  public:
    // Called once for every box that opens; it must end the box (press a button). A box left
    // open longer than the time limit is closed with Esc, so a fault cannot hang the test.
    using Handler = std::function<void(QMessageBox& box)>;

    explicit BoxDriver(Handler handler, int limitMs = 20000) : handler_(std::move(handler)), limitMs_(limitMs)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    int boxes() const { return boxes_; }
    bool timedOut() const { return timedOut_; }

  private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != current_) {
            current_ = box;
            ++boxes_;
            clock_.start();
            handler_(*box);
        } else if (clock_.elapsed() > limitMs_) {
            timedOut_ = true;
            box->reject();
        }
    }

    Handler handler_;
    int limitMs_;
    QTimer timer_;
    QPointer<QMessageBox> current_;
    QElapsedTimer clock_;
    int boxes_ = 0;
    bool timedOut_ = false;
};

} // namespace cartolin::test
