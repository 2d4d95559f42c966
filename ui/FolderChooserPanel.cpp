#include "ui/FolderChooserPanel.h"

#include "engine/base/Paths.h"
#include "engine/resources/InstallerResources.h"
#include "platform/Statfs.h"
#include "ui/FolderDialog.h"
#include "ui/LiteralText.h"
#include "ui/MessageBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace tarnhold {

namespace {

// An empty 2-pixel margin, the width of the drag border, so a drag does not move the text.
const QString kLabelBorder = QStringLiteral("border: 2px solid transparent;");
constexpr int kIconGap = 4;

QHBoxLayout* row(QWidget* holder) {
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return box;
}

QWidget* transparentPanel() {
    auto* panel = new QWidget;
    panel->setAttribute(Qt::WA_TranslucentBackground);
    return panel;
}

} // namespace

bool refuseReadOnlyVolume(QWidget* owner, const std::string& path) {
    const std::optional<FSInfo> info = Statfs::statfs(path);
    if (!info || !info->isReadOnly())
        return false;
    showMessage(owner, "Cannot install to selected directory - it is on a read-only volume.");
    return true;
}

FolderLabel::FolderLabel() {
    // A folder's name is shown as it is, whatever characters it holds.
    setTextFormat(Qt::PlainText);
}

void FolderLabel::setIcon(const QPixmap& icon) {
    icon_ = icon;
    // The text starts after the icon; QLabel counts the indent in its size hint.
    setIndent(icon.isNull() ? -1 : icon.width() + kIconGap);
    updateGeometry();
    update();
}

int FolderLabel::textIndent() const {
    // QLabel's own rule: without an indent of its own, a framed label indents by half an "x".
    if (indent() >= 0)
        return indent();
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
}

QRect FolderLabel::textArea() const {
    return contentsRect().adjusted(textIndent(), 0, 0, 0);
}

QString FolderLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textArea().width());
}

QSize FolderLabel::minimumSizeHint() const {
    // Narrower than its text when space is short: the text is elided rather than pushed aside.
    const int frame = width() - contentsRect().width();
    const int narrowest = frame + textIndent() + fontMetrics().horizontalAdvance(QStringLiteral("\u2026"));
    return QSize(narrowest, QLabel::minimumSizeHint().height());
}

void FolderLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame (the empty or the drag border) as QLabel draws it; the text drawn here, elided.
    drawFrame(&painter);
    const QRect area = contentsRect();
    if (!icon_.isNull())
        painter.drawPixmap(area.left(), area.top() + (area.height() - icon_.height()) / 2, icon_);
    style()->drawItemText(&painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

FolderChooserPanel::FolderChooserPanel() : folderLabel_(new FolderLabel), dropHandler_(*this) {
    setAttribute(Qt::WA_TranslucentBackground);
    folderLabel_->setStyleSheet(kLabelBorder);
    setFolder(std::nullopt);

    QWidget* holder = transparentPanel();
    row(holder)->addWidget(folderLabel_);
    holder->layout()->setContentsMargins(0, 0, 0, 3);
    // The label has its holder as parent now, which the drop target needs.
    fileDrop_ = std::make_unique<FileDrop>(folderLabel_, dropHandler_);

    QWidget* line = transparentPanel();
    QHBoxLayout* lineBox = row(line);
    lineBox->addWidget(holder);
    auto* browseButton = new QPushButton(QStringLiteral("Browse..."));
    browseButton->setAttribute(Qt::WA_MacSmallSize);
    browseButton->setAutoFillBackground(false);
    lineBox->addWidget(browseButton);
    connect(browseButton, &QPushButton::clicked, this, &FolderChooserPanel::browse);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(line, 0, Qt::AlignHCenter);
}

FolderChooserPanel::~FolderChooserPanel() = default;

void FolderChooserPanel::setFolder(const std::optional<QString>& folder) {
    if (folder) {
        const std::string path = paths::absolute(folder->toStdString());
        folderLabel_->setText(
            oneLineName(QString::fromStdString(paths::lastComponent(paths::withoutTrailingSlash(path)))));
        if (auto icon = InstallerResources::image(InstallerResources::FOLDER_ICON))
            folderLabel_->setIcon(QPixmap::fromImage(*icon));
        folderLabel_->setToolTip(literalToolTip(oneLineName(QString::fromStdString(path))));
    } else {
        folderLabel_->setText(QStringLiteral("no folder selected"));
        folderLabel_->setToolTip(QString());
    }
    folder_ = folder;
}

bool FolderChooserPanel::acceptFolder(const QString&) {
    return true;
}

QWidget* FolderChooserPanel::ownerFrame() const {
    QWidget* top = window();
    return top != this ? top : nullptr;
}

void FolderChooserPanel::browse() {
    const QString start = folder_ ? QString::fromStdString(paths::absolute(folder_->toStdString())) : "/";
    std::optional<QString> path = FolderDialog().chooseFolder(ownerFrame(), start);
    if (path && acceptFolder(*path))
        setFolder(*path);
}

void FolderChooserPanel::FolderDropHandler::filesDropped(const QStringList& files) {
    if (!files.isEmpty() && panel_.acceptFolder(files.front()))
        panel_.setFolder(files.front());
}

} // namespace tarnhold
