#pragma once

#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace cartolin {

// The drawing surface of a preview: the picture of the preview library at the widget's size and
// the view's zoom and pan, and the samples under the mouse. The wheel and + and - zoom, a drag
// pans, and 0 or Home shows the whole shape again.
class PreviewCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewCanvas(QWidget* parent = nullptr);
    void setShape(const preview::PreviewShape& shape);
    const preview::PreviewShape& shape() const { return shape_; }
    const preview::PreviewView& view() const { return view_; }
    preview::PreviewLayout layout() const { return preview::PreviewLayout(shape_, size(), view_); }
    // Every sample drawn under pixel, the nearest marker's first.
    QList<int> samplesAt(QPointF pixel) const;
    // Zooms, pans or fits on the keys that do so; false for any other key.
    bool handleKey(int key);

  signals:
    void samplesHovered(const QList<int>& samples);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void setView(const preview::PreviewView& view);
    void hoverAt(QPointF pixel);

    preview::PreviewShape shape_;
    preview::PreviewView view_;
    QList<int> hovered_;
    QPointF pointer_{-1e9, -1e9};
    std::optional<QPointF> dragFrom_;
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

    // "NAME, DATE - TITLE: VALUE UNIT" of one sample, a count and the span of days of several
    // (each listed in the canvas's tooltip), or the hint when there is none.
    QString samplesText(const QList<int>& samples) const;

    // Opens the preview of shpPath as a window of its own, deleted when closed; nullptr and
    // why when the shapefile cannot be drawn.
    static PreviewWindow* open(const QString& shpPath, QString& why);
    static int openCount();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showField(const QString& field);

    QString path_;
};

// Runs then at once when no preview window is open, otherwise when the last one closes; the
// end of a run waits so, and the previews opened during it stay until the user closes them.
void afterPreviewsClose(QObject* context, const std::function<void()>& then);

} // namespace cartolin
