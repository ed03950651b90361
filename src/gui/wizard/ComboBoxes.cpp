#include "gui/wizard/ComboBoxes.h"

namespace cartolin {

QComboBox* makeEditableCombo(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed text is a choice of its own, not a new entry of the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(280);
    return combo;
}

void fillCombo(QComboBox& combo, const QStringList& entries, const QString& placeholder)
{
    combo.clear();
    combo.addItems(entries);
    combo.setCurrentIndex(-1);
    combo.setEditText(placeholder);
}

} // namespace cartolin
