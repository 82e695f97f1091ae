#include "RadioGroup.h"

#include <QEvent>
#include <QFontMetrics>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent)
{
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) { setItemIndex(id); });
}

void RadioGroup::setItems(const QStringList& items)
{
    qDeleteAll(buttons_);
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        button->setObjectName(objectName() + QStringLiteral("Item%1").arg(i));
        group_.addButton(button, i);
        buttons_.append(button);
        button->show();
    }
    // The form sets the index before the items; keep it if it still names one.
    if (itemIndex_ >= count())
        itemIndex_ = -1;
    if (itemIndex_ >= 0)
        buttons_[itemIndex_]->setChecked(true);
    updateTabFocus();
    layoutButtons();
}

void RadioGroup::setItemIndex(int index)
{
    if (items_.isEmpty()) {
        itemIndex_ = index;
        return;
    }
    if (index < -1 || index >= count())
        index = -1;
    if (index == itemIndex_) {
        // A click on the checked button changes nothing, but keep it checked.
        if (index >= 0)
            buttons_[index]->setChecked(true);
        return;
    }
    itemIndex_ = index;
    if (index >= 0) {
        buttons_[index]->setChecked(true);
    } else if (QAbstractButton* checked = group_.checkedButton()) {
        group_.setExclusive(false);
        checked->setChecked(false);
        group_.setExclusive(true);
    }
    updateTabFocus();
    emit clicked();
}

QString RadioGroup::selectedItemText() const { return itemIndex_ >= 0 ? items_[itemIndex_] : QString(); }

void RadioGroup::updateTabFocus()
{
    // Tab enters the group on its selected item (the first when none is);
    // the arrow keys move between the items.
    const int target = itemIndex_ >= 0 ? itemIndex_ : 0;
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == target ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    layoutButtons();
}

void RadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layoutButtons();
}

int RadioGroup::frameHeight() const { return QFontMetrics(font()).height() + 2 + 4; }

void RadioGroup::layoutButtons()
{
    // The items share the height below the title evenly, one per row.
    if (buttons_.isEmpty())
        return;
    const int top = QFontMetrics(font()).height() + 2;
    const int available = height() - frameHeight();
    const int rowHeight = available / static_cast<int>(buttons_.size());
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(8, top + i * rowHeight, width() - 16, rowHeight);
}
