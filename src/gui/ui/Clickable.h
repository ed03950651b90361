#pragma once

#include <QGroupBox>
#include <QLabel>

namespace cartolin {

// A frame that reports a click (press and release on it) on its own surface. Clicks on the
// controls it holds are theirs, provided those controls take their mouse events (StillLabel).
class ClickableFrame : public QGroupBox {
    Q_OBJECT
  public:
    explicit ClickableFrame(const QString& title = {}, QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

// A label that keeps its clicks to itself, so the frame under it does not take them for its own.
class StillLabel : public QLabel {
    Q_OBJECT
  public:
    explicit StillLabel(const QString& text = {}, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace cartolin
