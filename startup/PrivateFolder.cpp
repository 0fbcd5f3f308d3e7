/*
 * Finds a folder only this user can reach. It takes $XDG_RUNTIME_DIR when that passes isPrivate.
 * Otherwise it uses a folder under the cache folder, which is created, tightened to 700 when this
 * user owns it, and checked again. The home and cache lookups return empty strings rather than
 * relative paths, and an empty result carries through as no folder.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr auto kRuntimeVariable = "XDG_RUNTIME_DIR";
constexpr auto kCacheVariable = "XDG_CACHE_HOME";
constexpr auto kHomeVariable = "HOME";
constexpr auto kCacheInHome = ".cache";
constexpr auto kOwnFolderName = "keyboard-host-runtime";
constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kOpenToOthers = 0077;

// The user's home folder: $HOME when absolute, else the account's.
QString homeFolder() {
    // An empty or relative $HOME is ignored in favour of the account's entry in the password
    // database.
    const QString home = qEnvironmentVariable(kHomeVariable);
    if (QDir::isAbsolutePath(home)) return home;
    if (const passwd* account = ::getpwuid(::getuid());
        account != nullptr && account->pw_dir != nullptr) {
        const QString accountHome = QFile::decodeName(account->pw_dir);
        if (QDir::isAbsolutePath(accountHome)) return accountHome;
    }
    return {};
}

QString cacheFolder() {
    const QString cache = qEnvironmentVariable(kCacheVariable);
    if (QDir::isAbsolutePath(cache)) return cache;
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : QDir(home).filePath(QLatin1String(kCacheInHome));
}

}  // namespace

namespace private_folder {

// One byte less than sun_path, for its ending zero.
qsizetype maxSocketPathLength() { return static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)) - 1; }

bool isPrivate(const QString& folder) {
    if (!QDir::isAbsolutePath(folder)) return false;
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    // lstat does not follow links, so a link to a directory fails S_ISDIR; the owner is compared
    // with the real user id.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & kOpenToOthers) == 0;
}

QString ownFolder() {
    const QString cache = cacheFolder();
    if (cache.isEmpty()) return {};
    const QString folder = QDir(QDir::cleanPath(cache)).filePath(QLatin1String(kOwnFolderName));
    // The results of mkpath and mkdir are not checked, since the folder may already exist; the
    // checks below decide.
    QDir().mkpath(cache);
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), kPrivateMode);
    // A folder of this user's left open (made by hand, say) is closed; anyone else's is refused.
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & kOpenToOthers) != 0) {
        ::chmod(name.constData(), kPrivateMode);
    }
    // Whatever is not a private directory after the chmod, such as a file, a link or another
    // user's folder, gives an empty string.
    return isPrivate(folder) ? folder : QString();
}

QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable(kRuntimeVariable);
    return isPrivate(runtime) ? QDir::cleanPath(runtime) : ownFolder();
}

}  // namespace private_folder
