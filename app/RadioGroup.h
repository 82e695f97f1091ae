#pragma once
// A titled group of exclusive radio buttons with an item list and an item
// index. Its click signal fires when the user picks an item and when code
// sets a different index; setting the index it already has fires nothing.
#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QStringList>

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int count() const { return static_cast<int>(items_.size()); }

    // -1 when no item is selected.
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);

    // Text of the selected item, empty when none is.
    QString selectedItemText() const;

    QRadioButton* button(int index) const { return buttons_.value(index); }

    // The height beside the items' rows: the title above them and the
    // margin below.
    int frameHeight() const;

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutButtons();
    void updateTabFocus();

    QStringList items_;
    QList<QRadioButton*> buttons_;
    QButtonGroup group_;
    int itemIndex_ = -1;
};
