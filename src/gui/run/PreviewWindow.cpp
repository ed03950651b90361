#include "gui/run/PreviewWindow.h"

#include "preview/PreviewDrawing.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace cartolin {

namespace {

int openWindows = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

void runWaiting()
{
    const auto ready = std::exchange(waiting, {});
    for (const auto& [context, then] : ready)
        if (context)
            then();
}

const QString kHint = QStringLiteral("Point at a marker to see its point and value.");

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(500, 350);
}

void PreviewCanvas::setShape(const preview::PreviewShape& shape)
{
    shape_ = shape;
    hovered_ = -1;
    update();
}

int PreviewCanvas::pointAt(QPointF pixel) const
{
    return preview::PreviewLayout(shape_, size()).pointAt(pixel);
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    preview::drawPreview(painter, shape_, size());
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const int index = pointAt(event->position());
    if (index != hovered_) {
        hovered_ = index;
        emit pointHovered(index);
    }
}

PreviewWindow::PreviewWindow(const QString& shpPath, QWidget* parent) : QWidget(parent), path_(shpPath)
{
    const preview::PreviewShape shape = preview::readPreviewShape(shpPath);
    setWindowTitle(QStringLiteral("Preview - %1").arg(QFileInfo(shpPath).fileName()));

    Field_CB = new QComboBox(this);
    Field_CB->setObjectName(QStringLiteral("Field_CB"));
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
    connect(Canvas, &PreviewCanvas::pointHovered, this, [this](int index) { Point_Label->setText(pointText(index)); });
    ++openWindows;
}

PreviewWindow::~PreviewWindow()
{
    if (--openWindows == 0)
        runWaiting();
}

QString PreviewWindow::pointText(int index) const
{
    const preview::PreviewShape& shape = Canvas->shape();
    if (index < 0 || index >= shape.points.size())
        return kHint;
    const preview::PreviewPoint& point = shape.points.at(index);
    const QString value = point.missingValue ? QStringLiteral("no value (-99.99)")
                                             : QString::number(point.value, 'f', 3) +
                                                   (shape.unit.isEmpty() ? QString() : QLatin1Char(' ') + shape.unit);
    return QStringLiteral("%1 - %2: %3").arg(point.name, shape.title, value);
}

void PreviewWindow::showField(const QString& field)
{
    try {
        Canvas->setShape(preview::readPreviewShape(path_, field));
        Point_Label->setText(kHint);
    } catch (const preview::PreviewError& error) {
        Point_Label->setText(error.message());
    }
}

PreviewWindow* PreviewWindow::open(const QString& shpPath, QString& why)
{
    try {
        auto* window = new PreviewWindow(QDir::cleanPath(shpPath));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->raise();
        return window;
    } catch (const preview::PreviewError& error) {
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
    waiting.append({QPointer<QObject>(context), then});
}

} // namespace cartolin
