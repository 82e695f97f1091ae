// The report panel's commands: save, print, copy the chart. None of
// them changes the report; each reads all its lines, from every run since
// start-up.
#include "MainCommands.h"
#include "MainView.h"
#include "ProgramText.h"
#include "SaveFolder.h"
#include "ui_MainForm.h"

#include "platform/ProgramFile.h"
#include "platform/TextFile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <qcustomplot.h>

#include <stdexcept>

namespace {

// The printing system's error: no printer to print on, or a job it refused.
class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

platform::TStringList AllReportLines(IReportLines& report)
{
    platform::TStringList lines;
    const int count = report.Count();
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(report.Line(i));
    return lines;
}

}  // namespace

void TMainCommands::SaveReport()
{
    // A new dialog every time: it opens in the program's folder (the working
    // folder when the user may not write there) with the results name,
    // whatever folder and name were chosen the last time.
    QFileDialog dialog(&window_, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    // Qt's own dialog, the same on every desktop and under test.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // One entry: shown as "Text files (*.txt)", matching *.TXT. Windows
    // matches it regardless of case, so .txt files show as well here.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QStringLiteral("Text files (*.txt) (*.TXT)"));
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // No default suffix: a name typed without extension is used as typed.
    dialog.setDefaultSuffix(QString());
    dialog.setSizeGripEnabled(true);
    const std::string folder = SaveFolder(platform::ExtractFilePath(platform::ProgramFilePath()),
                                          QFile::encodeName(QDir::currentPath()).toStdString());
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(resultsFileName_)));
    // Asking before overwriting is the dialog's default (no DontConfirmOverwrite).

    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return;
    // A save that fails leaves an existing file as it was.
    platform::SaveLines(QFile::encodeName(chosen.first()).toStdString(), AllReportLines(view_.ReportLines()));
}

void TMainCommands::PrintReport()
{
    // Without a default printer Qt would quietly make a PDF file instead;
    // the user asked for paper, so say there is none.
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw EPrinter("There is no default printer currently selected");

    // The panel's font and tab stops are in screen pixels; at the screen's
    // resolution the page shows them at the size they have on screen
    // (the text is drawn as outlines all the same).
    QPrinter printer(target, QPrinter::ScreenResolution);
    printer.setDocName(QStringLiteral("ArcCos Report"));
    // The whole text, laid out on the printer's pages by the panel's own
    // printing; one job, no dialog.
    ui_.ReportRichEdit->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        throw EPrinter("The report could not be printed on " + ToBytes(target.printerName()));
}

void TMainCommands::CopyChart()
{
    // The chart at its client size on white, the curve (drawn by a child of
    // the chart) included.
    QCustomPlot* chart = ui_.ErrorChart;
    QImage image(chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart->render(&image);
    QGuiApplication::clipboard()->setImage(image);
}
