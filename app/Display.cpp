#include "Display.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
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
    return QString::fromLocal8Bit(Environment(variable)).split(u':', Qt::SkipEmptyParts);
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

bool WaylandUsable()
{
    return WaylandCompositorAnswers() && QtHasWaylandPlugin();
}

// "xcb", "wayland-egl", "offscreen" ...: a list by ";" of names, each with
// its own options after ":".
bool NamedPlatformUsable(const std::string& names)
{
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        name = name.substr(0, name.find(':'));
        if (name.empty())
            continue;
        const bool usable = name == "xcb"                   ? XServerAnswers()
                            : name.substr(0, 7) == "wayland" ? WaylandUsable()
                                                             : true;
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
