#pragma once

#include <QComboBox>
#include <QStringList>

namespace cartolin {

// A combo box that takes typed text and shows a placeholder text until the user picks or types.
QComboBox* makeEditableCombo(const QString& name, QWidget* parent);

// Replaces the list and puts the placeholder back as the combo's text.
void fillCombo(QComboBox& combo, const QStringList& entries, const QString& placeholder);

} // namespace cartolin
