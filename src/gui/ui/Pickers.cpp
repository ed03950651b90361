#include "gui/ui/Pickers.h"

#include "core/wizard/Choices.h"
#include "gui/ui/Dialogs.h"

namespace cartolin {

void PickFile(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& extension, const QString& shownPath)
{
    if (const auto path = dialogs.pickFile(owner, extension, startFolderFor(shownPath)))
        choices.PickedFile = *path;
}

QString BrowseFolderPath(Dialogs& dialogs, QWidget* owner, const QString& shownFolder)
{
    return dialogs.pickFolder(owner, startFolderFor(shownFolder));
}

void PickFolder(Choices& choices, Dialogs& dialogs, QWidget* owner, const QString& shownFolder)
{
    choices.PickedFolder = BrowseFolderPath(dialogs, owner, shownFolder);
}

} // namespace cartolin
