#include "ui/MessageBox.h"

#include <QMessageBox>

namespace tarnhold {

namespace {
MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}
} // namespace

void setMessagePresenterForTesting(MessagePresenter p) {
    presenter() = std::move(p);
}

void showMessage(QWidget* parent, const QString& text) {
    if (presenter()) {
        presenter()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, "Message", text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    // Messages carry paths: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tarnhold
