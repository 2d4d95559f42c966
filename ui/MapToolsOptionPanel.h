#pragma once
// The map-making tools option of the disc and update pages: one check box, selected when made,
// centred in an untitled group box.

#include <QGroupBox>

class QCheckBox;

namespace tarnhold {

class MapToolsOptionPanel : public QGroupBox {
    Q_OBJECT
public:
    MapToolsOptionPanel();
    QCheckBox* checkBox() const { return checkBox_; }

private:
    QCheckBox* checkBox_;
};

} // namespace tarnhold
