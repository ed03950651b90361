/*
 * Reads string values from the Windows registry, and finds nothing on other systems, then uses two
 * registry entries to find and start the system information tool. systemRegistry picks the
 * implementation when the program is compiled. GetKeyValue turns a read into a flag plus a text.
 * StartSysInfo tries the tool's full path first, then a folder plus MSINFO32.EXE, and shows an
 * unavailable message when neither gives a program or starting it fails.
 */
#include "gui/ui/Registry.h"

#include "core/basics/ShapeKinds.h"
#include "gui/ui/Dialogs.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace cartolin {

namespace {

#ifdef Q_OS_WIN
// Opened with KEY_READ: reading a value needs nothing more, and asking for write access fails
// for ordinary users under HKEY_LOCAL_MACHINE.
class WindowsRegistry : public Registry {
  public:
    std::optional<QString> readString(RegistryRoot root, const QString& keyName,
                                      const QString& valueName) const override
    {
        const HKEY rootKey = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        HKEY key = nullptr;
        if (RegOpenKeyExW(rootKey, reinterpret_cast<LPCWSTR>(keyName.utf16()), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        wchar_t buffer[1024] = {};
        DWORD type = 0;
        // The size is in bytes: 1024 wide characters make 2048. A longer value makes the query
        // fail, so nothing is returned.
        DWORD size = sizeof(buffer);
        const LONG status = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(valueName.utf16()), nullptr, &type,
                                             reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        // The byte count may include the stored terminator. For example, "abc" stored with its
        // terminator is 8 bytes, which gives a length of 4; the trailing null is dropped, leaving
        // 3.
        qsizetype length = static_cast<qsizetype>(size / sizeof(wchar_t));
        if (length > 0 && buffer[length - 1] == L'\0')
            --length;
        return QString::fromWCharArray(buffer, length);
    }
};
#endif

class NoRegistry : public Registry {
  public:
    std::optional<QString> readString(RegistryRoot, const QString&, const QString&) const override
    {
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<Registry> systemRegistry()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsRegistry>();
#else
    return std::make_unique<NoRegistry>();
#endif
}

bool GetKeyValue(const Registry& registry, RegistryRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                 QString& KeyVal)
{
    const auto value = registry.readString(KeyRoot, KeyName, SubKeyRef);
    KeyVal = value.value_or(QString());
    return value.has_value();
}

void StartSysInfo(const Registry& registry, Dialogs& dialogs, QWidget* owner,
                  const std::function<bool(const QString&)>& startProgram)
{
    QString program;
    QString folder;
    if (GetKeyValue(registry, RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), program)) {
        // The value is the tool's full path.
    } else if (GetKeyValue(registry, RegistryRoot::LocalMachine,
                           QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                           folder)) {
        // The built path is kept only if the file exists; otherwise program stays empty and the
        // message is shown.
        const QString candidate = folder + QStringLiteral("\\MSINFO32.EXE");
        if (QFileInfo(candidate).isFile())
            program = candidate;
    }
    // The || stops early, so startProgram is never called with an empty path.
    if (program.isEmpty() || !startProgram(program))
        dialogs.inform(owner, QStringLiteral("System Information Is Unavailable At This Time"), applicationTitle());
}

bool startDetachedProgram(const QString& path)
{
    return QProcess::startDetached(path, {});
}

} // namespace cartolin
