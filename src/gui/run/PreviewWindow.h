#pragma once

#include "preview/ShapeReading.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

namespace cartolin {

// The drawing surface of a preview: the picture of the preview library at the widget's size,
// and the point under the mouse.
class PreviewCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewCanvas(QWidget* parent = nullptr);
    void setShape(const preview::PreviewShape& shape);
    const preview::PreviewShape& shape() const { return shape_; }
    // The point drawn nearest to pixel, or -1.
    int pointAt(QPointF pixel) const;

  signals:
    void pointHovered(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    preview::PreviewShape shape_;
    int hovered_ = -1;
};

// A window with the map preview of one written shapefile: the points coloured by the chosen
// field, its legend and scale bar, and the name and value of the point under the mouse.
class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    // Throws preview::PreviewError when the shapefile cannot be drawn.
    explicit PreviewWindow(const QString& shpPath, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    QComboBox* Field_CB;
    PreviewCanvas* Canvas;
    QLabel* Point_Label;

    // "NAME: VALUE UNIT" of point index, or the hint when index is -1.
    QString pointText(int index) const;

    // Opens the preview of shpPath as a window of its own, deleted when closed; nullptr and
    // why when the shapefile cannot be drawn.
    static PreviewWindow* open(const QString& shpPath, QString& why);
    static int openCount();

  private:
    void showField(const QString& field);

    QString path_;
};

// Runs then at once when no preview window is open, otherwise when the last one closes; the
// end of a run waits so, and the previews opened during it stay until the user closes them.
void afterPreviewsClose(QObject* context, const std::function<void()>& then);

} // namespace cartolin
