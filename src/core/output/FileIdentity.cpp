/*
 * Finds which file a path names, without following a link: its volume or device, its file number
 * there and its size. Windows reads them through a handle opened only for attributes, other
 * systems through lstat, and a failure returns the system's reason instead.
 */
#include "core/output/FileIdentity.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace cartolin {

bool identifyFile(const QString& path, FileIdentity& identity, QString& reason)
{
#ifdef Q_OS_WIN
    // No access but the attributes, sharing everything: the file is only looked at.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    // The error is read before CloseHandle, which could change it, and covers a failure of either
    // the open or the information call.
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    const DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (!known) {
        reason = QString::fromLocal8Bit(std::system_category().message(int(error)));
        return false;
    }
    identity.device = info.dwVolumeSerialNumber;
    // Windows gives the 64-bit file index and size as high and low 32-bit halves, joined here.
    identity.number = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
#else
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    identity.device = quint64(info.st_dev);
    identity.number = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
#endif
    return true;
}

} // namespace cartolin
