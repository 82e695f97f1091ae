#include "Display.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The connection that found the X server answering. An X server resets
// (or, started with -terminate, ends) when its last client leaves: closed
// at once, on a server with no other client, it would take Qt's own
// connection, made a moment later, down with the reset. So it stays open
// until Qt has connected.
xcb_connection_t* ProbeConnection = nullptr;

// The whole handshake, authorisation included, exactly as Qt's X platform
// would begin.
bool XServerAnswers()
{
    if (Environment("DISPLAY").empty())
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    if (answers && ProbeConnection == nullptr)
        ProbeConnection = connection;
    else
        xcb_disconnect(connection);
    return answers;
}

// A compositor listens on a socket named by WAYLAND_DISPLAY, relative to
// XDG_RUNTIME_DIR unless it is a path.
bool WaylandCompositorAnswers()
{
    const std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    std::string path = name;
    if (name[0] != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

QStringList PathList(const char* variable)
{
    // Folders: their names as QFile reads a file name.
    return QFile::decodeName(QByteArray::fromStdString(Environment(variable))).split(u':', Qt::SkipEmptyParts);
}

// Qt's Wayland platform is a package of its own, often not installed.
bool QtHasWaylandPlugin()
{
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")};
    for (const QString& path : PathList("QT_PLUGIN_PATH"))
        folders << path + QStringLiteral("/platforms");
    folders << PathList("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

bool WaylandUsable() { return WaylandCompositorAnswers() && QtHasWaylandPlugin(); }

// Whether Qt starts on the platform (a name with its options): tried in a
// child process, because Qt ends the process that tries (abort, a core) when
// a platform cannot start (a name no plugin has, eglfs without a GPU) or
// has no screen for a window (linuxfb without a frame buffer). The child is
// a copy of this process at start-up, before Qt or any other thread exists.
bool PlatformStarts(std::string_view platform)
{
    const std::string named(platform);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Qt's complaint and the abort's core belong to the trial, not to
        // the user's run; a platform that waits for ever counts as failing.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::alarm(20);
        ::setenv("QT_QPA_PLATFORM", named.c_str(), 1);
        int argc = 1;
        char name[] = "arccos-bench";
        char* argv[] = {name, nullptr};
        QGuiApplication application(argc, argv);
        // linuxfb without a frame buffer starts with no screen, and Qt ends
        // the program when the first window cannot be made.
        ::_exit(QGuiApplication::primaryScreen() != nullptr ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "xcb", "wayland-egl", "offscreen" ...: a list by ";" of names, each with
// its own options after ":". Qt tries them in order and starts on the first
// that it can start; so does this check.
bool NamedPlatformUsable(const std::string& names)
{
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view platform = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view name = platform.substr(0, platform.find(':'));
        if (name.empty())
            continue;
        // Platforms that need a server are asked directly; the two that need
        // nothing always start; any other is tried.
        const bool usable = name == "xcb"                              ? XServerAnswers()
                            : name.substr(0, 7) == "wayland"           ? WaylandUsable()
                            : name == "offscreen" || name == "minimal" ? true
                                                                       : PlatformStarts(platform);
        if (usable)
            return true;
    }
    return false;
}

}  // namespace

bool PrepareDisplay()
{
    const std::string named = Environment("QT_QPA_PLATFORM");
    if (!named.empty())
        return NamedPlatformUsable(named);

    const bool x = XServerAnswers();
    const bool wayland = WaylandUsable();
    if (x != wayland)
        setenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland", 1);
    return x || wayland;
}

void ReleaseDisplayProbe()
{
    if (ProbeConnection != nullptr) {
        xcb_disconnect(ProbeConnection);
        ProbeConnection = nullptr;
    }
}

bool NobodyCanAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
