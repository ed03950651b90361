#pragma once

#include <QString>

class QWidget;

namespace cartolin {

class Dialogs;

// The file picker, opened by owner in the folder of shownPath (the path its box shows): a
// confirmed choice becomes picked (the last file picked); a cancelled one leaves it alone.
void PickFile(QString& picked, Dialogs& dialogs, QWidget* owner, const QString& extension, const QString& shownPath);

// The folder dialog's answer, opened by owner at shownFolder: the chosen folder, or an empty text
// when cancelled.
QString BrowseFolderPath(Dialogs& dialogs, QWidget* owner, const QString& shownFolder);

} // namespace cartolin
