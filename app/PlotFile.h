#pragma once
// A picture of a measurement as a file: PNG and PDF as QCustomPlot writes
// them, SVG through Qt SVG's generator, the format named by the file's
// extension. The file is replaced as the program's other result files are
// (platform/ResultFile): checked before the measurement, written whole at
// its end, and a write that fails leaves the old file as it was.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QApplication;
class QCustomPlot;
class QSize;

enum class TPlotFormat { Png, Pdf, Svg };

// The format that the name's extension asks for: ".png", ".pdf" or ".svg"
// in any letter case; nothing for another extension or none.
std::optional<TPlotFormat> PlotFormatOf(const std::string& fileName);

// "" when the name ends in an extension of a format, else what is wrong.
std::string PlotNameError(const std::string& fileName);

// What the measurement checks before it starts: the extension and whether
// the file can be written (platform::CanWriteResultFile); why not in error.
bool CanWritePlotFile(const std::string& fileName, std::string& error);

// The file's bytes: the plot drawn at width x height (pixels for PNG,
// points for PDF and SVG). Nothing (and why in error) when Qt cannot draw
// it. The plot's own size on the screen is left as it is.
std::optional<std::string> PlotFileBytes(QCustomPlot& plot, TPlotFormat format, int width, int height,
                                         std::string& error);

// What a --plot reporter gives at its end: the picture that `draw` puts on
// a plot of its own (returning the size the picture is meant at), drawn
// without a window, as the bytes of the format the name asks for. Raises
// with why when the name asks for no format or Qt cannot draw it.
std::string DrawnPlotBytes(const std::string& fileName, const std::function<QSize(QCustomPlot&)>& draw);

// Draws the plot in the format of the name and replaces the file with it.
bool WritePlotFile(QCustomPlot& plot, const std::string& fileName, int width, int height, std::string& error);

// The command line draws without a window: while it lives, the
// application object a plot needs exists, on Qt's offscreen platform
// whatever the display; one that exists already (the window's, a test's)
// is used as it is.
class TPlotApplication {
public:
    TPlotApplication();
    ~TPlotApplication();
    TPlotApplication(const TPlotApplication&) = delete;
    TPlotApplication& operator=(const TPlotApplication&) = delete;

private:
    std::unique_ptr<QApplication> own_;
};
