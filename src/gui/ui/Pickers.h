#pragma once

#include <QString>

class QWidget;

namespace cartolin {

struct Choices;
class Dialogs;

// The file picker, opened by owner in the folder of shownPath (the path its box shows): a
// confirmed choice becomes Choices::PickedFile; a cancelled one leaves it alone.
void PickFile(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& extension, const QString& shownPath);

// The folder dialog's answer, opened by owner at shownFolder: the chosen folder, or an empty text
// when cancelled.
QString BrowseFolderPath(Dialogs& dialogs, QWidget* owner, const QString& shownFolder);

// The folder picker: Choices::PickedFolder becomes the answer, an empty one included.
void PickFolder(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& shownFolder);

} // namespace cartolin
