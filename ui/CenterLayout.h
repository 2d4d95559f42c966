#pragma once
// Places a container's single component at its preferred size, centred in the room inside the margins;
// a component larger than the room along an axis fills that axis from its start instead.

#include <QLayout>
#include <QList>

namespace tarnhold {

class CenterLayout : public QLayout {
public:
    // Zero margins: the container's only insets are those set on the layout.
    explicit CenterLayout(QWidget* parent = nullptr);
    ~CenterLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    // The size and minimum size of the one component, margins not added. These and setGeometry raise
    // an Error when the layout does not hold exactly one component.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QLayoutItem* onlyItem() const;
    QList<QLayoutItem*> items_;
};

} // namespace tarnhold
