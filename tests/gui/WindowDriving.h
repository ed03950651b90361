#pragma once

// Helpers that drive real windows the way a user does: select list entries, click, type keys.

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

namespace cartolin::test {

inline QStringList entries(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

inline QStringList selectedEntries(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            texts << list.item(i)->text();
    return texts;
}

// Selects exactly these entries (Ctrl-clicks); the last one clicked holds the focus.
inline void selectEntries(QListWidget& list, const QStringList& texts)
{
    list.clearSelection();
    for (const QString& text : texts) {
        const auto found = list.findItems(text, Qt::MatchExactly);
        if (found.isEmpty())
            throw std::runtime_error("no entry " + text.toStdString());
        found.first()->setSelected(true);
        list.setCurrentItem(found.first(), QItemSelectionModel::NoUpdate);
    }
}

// A left click (press and release) at a point of the widget, delivered as the window system does.
inline void clickAt(QWidget& widget, QPoint position = {2, 2})
{
    const QPointF local(position);
    const QPointF global(widget.mapToGlobal(position));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

inline void pressKey(QWidget& widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

// Deletes the windows that were unloaded (deleteLater) while no event loop ran.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace cartolin::test
