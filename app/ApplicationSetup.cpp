#include "ApplicationSetup.h"

#include "platform/FormatSettings.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QString>

namespace {

QtMessageHandler QtsOwnHandler = nullptr;

void WithoutRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        QtsOwnHandler(type, context, message);
}

}  // namespace

void SetupApplication()
{
    QApplication::setApplicationName(QStringLiteral("arccos-bench"));
    // The desktop entry's name, by which a Wayland desktop finds the
    // window's icon and menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(ARCCOS_APP_ID));
    // No display name: on X11 and Wayland Qt would append it to the window
    // caption, which must read exactly as the program makes it.
    // One style everywhere, so that the window looks and measures the same
    // on every desktop, under Xvfb and offscreen.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"));

    const QString decimalPoint = QLocale::system().decimalPoint();
    if (decimalPoint.size() == 1 && decimalPoint[0].unicode() < 0x80)
        platform::FormatSettings().DecimalSeparator = static_cast<char>(decimalPoint[0].unicode());
}

void DropRuntimeDirNotice()
{
    if (QtsOwnHandler == nullptr)
        QtsOwnHandler = qInstallMessageHandler(WithoutRuntimeDirNotice);
}
