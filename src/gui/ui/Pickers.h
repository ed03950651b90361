#pragma once

#include <QString>

class QWidget;

namespace cartolin {

struct Choices;
class Dialogs;

// The file picker: a confirmed choice becomes Choices::PickedFile; a cancelled one leaves it alone.
void PickFile(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& extension);

// The folder dialog's answer: the chosen folder, or an empty text when cancelled.
QString BrowseFolderPath(Dialogs& dialogs);

// The folder picker: Choices::PickedFolder becomes the answer, an empty one included.
void PickFolder(Choices& choices, Dialogs& dialogs);

} // namespace cartolin
