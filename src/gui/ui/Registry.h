#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace cartolin {

class Dialogs;

enum class RegistryRoot { LocalMachine, CurrentUser };

// Read access to the system's registry of settings. Windows has one; elsewhere there is none, and
// every read finds nothing.
class Registry {
  public:
    virtual ~Registry() = default;
    // The text of a string value, or nothing when the key cannot be opened, the value cannot be
    // read or it is not a string.
    virtual std::optional<QString> readString(RegistryRoot root, const QString& keyName,
                                              const QString& valueName) const = 0;
};

// The registry of this system, opened for reading only.
std::unique_ptr<Registry> systemRegistry();

// Puts the text of a registry value into KeyVal; true when it was read, else KeyVal is empty.
bool GetKeyValue(const Registry& registry, RegistryRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                 QString& KeyVal);

// Starts the system's information tool, or says so in a box over owner that it is unavailable.
// startProgram starts a program by its full path and tells whether that worked.
void StartSysInfo(const Registry& registry, Dialogs& dialogs, QWidget* owner,
                  const std::function<bool(const QString&)>& startProgram);

// Starts a program in a window of its own, detached from this one.
bool startDetachedProgram(const QString& path);

} // namespace cartolin
