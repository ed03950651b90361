/*
 * A framed pair of lists moves entries between candidates on the left and the choice on the right.
 * Button clicks and the Return key, caught by an event filter, both end in add or remove. These
 * share moveSelected, and only add passes the owner's admit test. An entry can carry a value under
 * Qt::UserRole beside its text, which chosenValues reports in the choice's order.
 */
#include "gui/wizard/TwoListPicker.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace cartolin {

namespace {

QListWidget* makeList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Extended selection lets Shift and Ctrl gather several entries for one move.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without sorting, entries keep their order of arrival, which chosenTexts reports from top to
    // bottom.
    list->setSortingEnabled(false);
    list->setMinimumSize(300, 220);
    return list;
}

} // namespace

TwoListPicker::TwoListPicker(const QString& frameName, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent)
{
    setObjectName(frameName);
    List1 = makeList(QStringLiteral("List1"), this);
    List2 = makeList(QStringLiteral("List2"), this);
    AddButton = new QPushButton(QStringLiteral(">>>>"), this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    RemoveButton = new QPushButton(QStringLiteral("<<<<"), this);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);
    layout->addWidget(List2, 1);
    // Tab walks the picker as it is laid out, left to right.
    setTabOrder(List1, AddButton);
    setTabOrder(AddButton, RemoveButton);
    setTabOrder(RemoveButton, List2);

    connect(AddButton, &QPushButton::clicked, this, &TwoListPicker::add);
    connect(RemoveButton, &QPushButton::clicked, this, &TwoListPicker::remove);
    // Filtering both lists catches Return before the list's own key handling.
    List1->installEventFilter(this);
    List2->installEventFilter(this);
}

// Return in a list moves its selection across, as its button would; the window's Next does not
// see it.
bool TwoListPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == List1 || watched == List2)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so Enter on the numeric keypad counts as plain; Shift,
        // Ctrl or Alt lets the key pass on.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            (watched == List1 ? AddButton : RemoveButton)->click();
            // Consuming the key stops it from going on to the list or the window.
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TwoListPicker::addCandidate(const QString& text, const QVariant& value)
{
    auto* item = new QListWidgetItem(text);
    // Without a valid value no UserRole data is set, so chosenValues gives an invalid QVariant for
    // that entry.
    if (value.isValid())
        item->setData(Qt::UserRole, value);
    List1->addItem(item);
}

QStringList TwoListPicker::chosenTexts() const
{
    QStringList texts;
    for (int i = 0; i < List2->count(); ++i)
        texts << List2->item(i)->text();
    return texts;
}

QList<QVariant> TwoListPicker::chosenValues() const
{
    QList<QVariant> values;
    for (int i = 0; i < List2->count(); ++i)
        values << List2->item(i)->data(Qt::UserRole);
    return values;
}

void TwoListPicker::moveSelected(QListWidget& source, QListWidget& target, const std::function<bool()>& admit)
{
    if (source.currentRow() < 0)
        return;
    // Example: with A, B, C, D and B and D selected, the walk moves D at index 3, then B at index
    // 1, so the target gains D then B.
    for (int i = source.count() - 1; i >= 0; --i) {
        if (!source.item(i)->isSelected())
            continue;
        // Asked once per entry, after earlier entries have moved. A refused entry stays in source,
        // still selected.
        if (admit && !admit())
            continue;
        QListWidgetItem* item = source.takeItem(i);
        target.addItem(item);
        // Cleared so the arrivals do not join a selection already made in the target list.
        item->setSelected(false);
    }
}

void TwoListPicker::add()
{
    moveSelected(*List1, *List2, addTest_);
}

void TwoListPicker::remove()
{
    // Removal has no test: every selected entry goes back.
    moveSelected(*List2, *List1);
}

} // namespace cartolin
