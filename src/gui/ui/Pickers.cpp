#include "ui/Pickers.h"

#include "choices/Choices.h"
#include "ui/Dialogs.h"

namespace cartolin {

void PickFile(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& extension)
{
    if (const auto path = dialogs.pickFile(owner, extension))
        choices.PickedFile = *path;
}

QString BrowseFolderPath(Dialogs& dialogs)
{
    return dialogs.pickFolder();
}

void PickFolder(Choices& choices, Dialogs& dialogs)
{
    choices.PickedFolder = BrowseFolderPath(dialogs);
}

} // namespace cartolin
