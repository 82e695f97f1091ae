#include "PlotFile.h"

#include "ApplicationSetup.h"
#include "ProgramText.h"

#include "platform/ResultFile.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace {

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// QCustomPlot's savePng and savePdf write to a file name and nowhere else.
// They write into a private folder of this process; the bytes then replace
// the user's file as every result file is replaced, so that a failed write
// leaves the old picture, links are followed and owner and mode kept.
std::optional<std::string> SavedByQCustomPlot(QCustomPlot& plot, TPlotFormat format, int width, int height,
                                              std::string& error)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        error = "cannot make a temporary folder: " + ToBytes(folder.errorString());
        return std::nullopt;
    }
    const QString path =
        folder.filePath(format == TPlotFormat::Png ? QStringLiteral("plot.png") : QStringLiteral("plot.pdf"));
    const bool saved = format == TPlotFormat::Png
                           ? plot.savePng(path, width, height)
                           : plot.savePdf(path, width, height, QCP::epAllowCosmetic, QStringLiteral("arccos-bench"));
    QFile file(path);
    if (!saved || !file.open(QIODevice::ReadOnly)) {
        error = format == TPlotFormat::Png ? "the PNG could not be drawn" : "the PDF could not be drawn";
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The way savePdf draws, on Qt SVG's generator instead of a printer.
std::optional<std::string> SvgBytes(QCustomPlot& plot, int width, int height, std::string& error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setTitle(QStringLiteral("arccos-bench"));
    // Text in points comes out the size it has on the screen and in the PNG.
    generator.setResolution(plot.logicalDpiX());
    QCPPainter painter;
    if (!painter.begin(&generator)) {
        error = "the SVG could not be drawn";
        return std::nullopt;
    }
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, width, height);
    painter.end();
    const QByteArray& bytes = buffer.data();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::optional<TPlotFormat> PlotFormatOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // ".png" alone is a hidden file's name, not a name with an extension.
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    const std::string extension = LowerCase(name.substr(dot + 1));
    if (extension == "png")
        return TPlotFormat::Png;
    if (extension == "pdf")
        return TPlotFormat::Pdf;
    if (extension == "svg")
        return TPlotFormat::Svg;
    return std::nullopt;
}

std::string PlotNameError(const std::string& fileName)
{
    if (PlotFormatOf(fileName))
        return std::string();
    return "the picture's FILE must end in .png, .pdf or .svg";
}

bool CanWritePlotFile(const std::string& fileName, std::string& error)
{
    error = PlotNameError(fileName);
    if (!error.empty())
        return false;
    return platform::CanWriteResultFile(fileName, error);
}

std::optional<std::string> PlotFileBytes(QCustomPlot& plot, TPlotFormat format, int width, int height,
                                         std::string& error)
{
    // An axis chooses its ticks from the lengths the layout before gave it
    // (the pictures space their labels by them): laid out at the file's
    // size first, and after the file at the shown size again, twice, for
    // the same reason.
    const QRect shown = plot.viewport();
    plot.setViewport(QRect(0, 0, width, height));
    plot.replot(QCustomPlot::rpImmediateRefresh);
    std::optional<std::string> bytes = format == TPlotFormat::Svg
                                           ? SvgBytes(plot, width, height, error)
                                           : SavedByQCustomPlot(plot, format, width, height, error);
    plot.setViewport(shown);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    return bytes;
}

std::string DrawnPlotBytes(const std::string& fileName, const std::function<QSize(QCustomPlot&)>& draw)
{
    const std::optional<TPlotFormat> format = PlotFormatOf(fileName);
    if (!format)
        throw std::runtime_error(PlotNameError(fileName));
    const TPlotApplication application;
    QCustomPlot plot;
    const QSize size = draw(plot);
    std::string error;
    const std::optional<std::string> bytes = PlotFileBytes(plot, *format, size.width(), size.height(), error);
    if (!bytes)
        throw std::runtime_error(error);
    return *bytes;
}

bool WritePlotFile(QCustomPlot& plot, const std::string& fileName, int width, int height, std::string& error)
{
    const std::optional<TPlotFormat> format = PlotFormatOf(fileName);
    if (!format) {
        error = PlotNameError(fileName);
        return false;
    }
    const std::optional<std::string> bytes = PlotFileBytes(plot, *format, width, height, error);
    if (!bytes) {
        error = "cannot write " + fileName + ": " + error;
        return false;
    }
    return platform::WriteResultFile(fileName, *bytes, error);
}

TPlotApplication::TPlotApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Qt takes the platform from these arguments before QT_QPA_PLATFORM, so
    // a picture needs no display, and the environment, which the processes
    // this one starts inherit, stays as it was.
    static int argc = 3;
    static char name[] = "arccos-bench";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    DropRuntimeDirNotice();
    own_ = std::make_unique<QApplication>(argc, argv);
}

TPlotApplication::~TPlotApplication() = default;
