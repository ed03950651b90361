/*
 * Shows a map preview of one written shapefile in a window of its own. The canvas keeps the shape,
 * the zoom and pan view and the pointer's position; each change of view repaints and checks the
 * pointer again, and it emits samplesHovered only when the hovered samples differ. The window
 * reads the shape when it is built, turns hovered samples into the label's text and the tooltip,
 * and reads the shapefile again when another field is chosen. A count of open windows, raised in
 * the constructor and lowered in the destructor, lets afterPreviewsClose hold callbacks until the
 * last window is gone.
 */
#include "gui/run/PreviewWindow.h"

#include "preview/PreviewDrawing.h"

#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace cartolin {

namespace {

int openWindows = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

void runWaiting()
{
    // The queue is emptied before any callback runs, so a callback that calls afterPreviewsClose
    // again adds to a fresh list rather than the one being walked; callbacks whose context object
    // has been deleted are dropped.
    const auto ready = std::exchange(waiting, {});
    for (const auto& [context, then] : ready)
        if (context)
            then();
}

const QString kHint =
    QStringLiteral("Point at a marker to see its samples. Wheel or +/− zooms, a drag pans, 0 or Home shows all.");
// One wheel notch (120 units) zooms by 1.25; two notches give 1.5625, and a notch back gives 0.8.
constexpr double kZoomStep = 1.25;

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(500, 350);
}

void PreviewCanvas::setShape(const preview::PreviewShape& shape)
{
    shape_ = shape;
    // The hovered list is cleared without emitting, so a window that changes the shape resets its
    // own label and tooltip.
    hovered_.clear();
    update();
}

QList<int> PreviewCanvas::samplesAt(QPointF pixel) const
{
    return layout().samplesAt(pixel);
}

void PreviewCanvas::setView(const preview::PreviewView& view)
{
    view_ = view;
    update();
    // What lies under the pointer changes with the map.
    hoverAt(pointer_);
}

void PreviewCanvas::hoverAt(QPointF pixel)
{
    pointer_ = pixel;
    const QList<int> samples = samplesAt(pixel);
    // Emitting only on a change keeps the label and tooltip from being rebuilt on every pixel of
    // mouse movement.
    if (samples != hovered_) {
        hovered_ = samples;
        emit samplesHovered(samples);
    }
}

bool PreviewCanvas::handleKey(int key)
{
    const QPointF centre = layout().mapArea().center();
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setView(layout().zoomedAt(centre, kZoomStep));
        return true;
    case Qt::Key_Minus:
        setView(layout().zoomedAt(centre, 1 / kZoomStep));
        return true;
    case Qt::Key_0:
    case Qt::Key_Home:
        // A default-built view has no zoom or pan.
        setView({});
        return true;
    default:
        return false;
    }
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    preview::drawPreview(painter, shape_, size(), view_);
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // A left drag moves the pan by the distance since the last move event, then takes the new
    // position as the next starting point.
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        preview::PreviewView moved = view_;
        moved.pan += event->position() - *dragFrom_;
        dragFrom_ = event->position();
        // Set before setView, because setView checks the hover at pointer_.
        pointer_ = event->position();
        setView(moved);
        return;
    }
    hoverAt(event->position());
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    dragFrom_.reset();
    unsetCursor();
}

void PreviewCanvas::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    // A purely horizontal scroll has no vertical delta; ignoring it lets the parent widget use it.
    if (steps == 0)
        return event->ignore();
    pointer_ = event->position();
    // Zooms about the pointer, so the spot under the mouse stays where it is.
    setView(layout().zoomedAt(event->position(), std::pow(kZoomStep, steps)));
}

void PreviewCanvas::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event->key()))
        QWidget::keyPressEvent(event);
}

PreviewWindow::PreviewWindow(const QString& shpPath, QWidget* parent) : QWidget(parent), path_(shpPath)
{
    // The shape is read first, so a PreviewError is thrown before any child is built and before
    // the window is counted.
    const preview::PreviewShape shape = preview::readPreviewShape(shpPath);
    setWindowTitle(QStringLiteral("Preview - %1").arg(QFileInfo(shpPath).fileName()));

    Field_CB = new QComboBox(this);
    Field_CB->setObjectName(QStringLiteral("Field_CB"));
    // The list is filled and set before the signal is connected, so filling it does not make
    // showField read the file again.
    Field_CB->addItems(shape.numericFields);
    Field_CB->setCurrentText(shape.field);
    Canvas = new PreviewCanvas(this);
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->setShape(shape);
    Point_Label = new QLabel(kHint, this);
    Point_Label->setObjectName(QStringLiteral("Point_Label"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Colour by:"), this));
    top->addWidget(Field_CB);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Canvas, 1);
    layout->addWidget(Point_Label);
    resize(1000, 720);

    connect(Field_CB, &QComboBox::currentTextChanged, this, &PreviewWindow::showField);
    connect(Canvas, &PreviewCanvas::samplesHovered, this, [this](const QList<int>& samples) {
        Point_Label->setText(samplesText(samples));
        // Every sample of the place, listed by the pointer.
        const QString list = preview::pointerLines(Canvas->shape(), samples).join(u'\n');
        // The tooltip is shown at the cursor straight away instead of after the usual hover delay;
        // an empty list hides it.
        Canvas->setToolTip(list);
        if (list.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), list, Canvas);
    });
    Canvas->setFocus();
    // Counted last, so a constructor that throws never raises the count.
    ++openWindows;
}

PreviewWindow::~PreviewWindow()
{
    if (--openWindows == 0)
        runWaiting();
}

QString PreviewWindow::samplesText(const QList<int>& samples) const
{
    const preview::PreviewShape& shape = Canvas->shape();
    if (samples.isEmpty())
        return kHint;
    if (samples.size() == 1)
        return preview::sampleLines(shape, samples).first();
    QDate first, last;
    QStringList names; // of the places: markers near each other are listed together
    // Place names keep the order in which they first appear, each named once; only valid dates set
    // the first and last day.
    for (int sample : samples) {
        if (!names.contains(shape.points.at(sample).name))
            names << shape.points.at(sample).name;
        const QDate date = shape.points.at(sample).date;
        if (date.isValid()) {
            first = first.isValid() ? std::min(first, date) : date;
            last = last.isValid() ? std::max(last, date) : date;
        }
    }
    // No valid date gives no span, one distinct day gives " of" that day, and otherwise the first
    // and last days; three samples at two places read "P, Q: 3 samples …".
    const QString days =
        !first.isValid() ? QString()
        : first == last
            ? QStringLiteral(" of %1").arg(first.toString(u"dd-MM-yyyy"))
            : QStringLiteral(" from %1 to %2").arg(first.toString(u"dd-MM-yyyy"), last.toString(u"dd-MM-yyyy"));
    return QStringLiteral("%1: %2 samples%3 (listed by the pointer)")
        .arg(names.join(QStringLiteral(", ")))
        .arg(samples.size())
        .arg(days);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the field's list leaves unused still zoom the map.
    if (!Canvas->handleKey(event->key()))
        QWidget::keyPressEvent(event);
}

void PreviewWindow::showField(const QString& field)
{
    try {
        Canvas->setShape(preview::readPreviewShape(path_, field));
        Point_Label->setText(kHint);
        Canvas->setToolTip({});
    } catch (const preview::PreviewError& error) {
        // On failure the shape already drawn stays and the label shows why.
        Point_Label->setText(error.message());
    }
}

PreviewWindow* PreviewWindow::open(const QString& shpPath, QString& why)
{
    try {
        auto* window = new PreviewWindow(QDir::cleanPath(shpPath));
        // Deleting on close runs the destructor, which lowers the count of open windows.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->raise();
        return window;
    } catch (const preview::PreviewError& error) {
        // Only a PreviewError is turned into nullptr and why; any other exception goes on to the
        // caller.
        why = error.message();
        return nullptr;
    }
}

int PreviewWindow::openCount()
{
    return openWindows;
}

void afterPreviewsClose(QObject* context, const std::function<void()>& then)
{
    if (openWindows == 0) {
        then();
        return;
    }
    // The QPointer lets runWaiting skip then if context is deleted before the last preview closes.
    waiting.append({QPointer<QObject>(context), then});
}

} // namespace cartolin
