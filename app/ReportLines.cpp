/*
 * Keeps a text panel's document in step with a list of lines, block n holding line n. The text
 * lives in the document alone; the separate count bounds the indexes and lets the first append use
 * the empty block.
 */
#include "ReportLines.h"

#include "ProgramText.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

std::string TReportLines::Line(int index) const
{
    if (index < 0 || index >= count_)
        return {};
    return ToBytes(edit_->document()->findBlockByNumber(index).text());
}

void TReportLines::Exchange(int i, int j)
{
    if (i == j || i < 0 || j < 0 || i >= count_ || j >= count_)
        return;
    // Both texts are copied before either block is written, or line i would be lost.
    const QString a = edit_->document()->findBlockByNumber(i).text();
    const QString b = edit_->document()->findBlockByNumber(j).text();
    SetBlockText(i, b);
    SetBlockText(j, a);
}

void TReportLines::Append(const std::string& line)
{
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    if (count_ > 0)
        cursor.insertBlock();
    cursor.insertText(FromBytes(line));
    ++count_;
    // The panel follows the newest line, as a log view does; the horizontal
    // position, where a long line may have been scrolled to, stays.
    QScrollBar* bar = edit_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TReportLines::Clear()
{
    edit_->clear();
    count_ = 0;
}

void TReportLines::SetBlockText(int index, const QString& text)
{
    // The selection stops before the block's separator, so the other lines keep their numbers.
    QTextCursor cursor(edit_->document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
